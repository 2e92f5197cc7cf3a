/*
 * Turns the service's HTTP status and body into a JSON object and reads its fields, each through a
 * type check. The optional readers give nullopt for a field that is absent or JSON null and a
 * malformed-answer error naming the field otherwise; string and objectAt build on them and turn
 * nullopt into "missing". A nested object keeps the status and the dotted path it was reached by,
 * so an error deep inside names the whole path.
 */
#include "sync/corvane_answer.h"

#include "sync/corvane_errors.h"

#include <QJsonDocument>
#include <QJsonParseError>

TDCorvaneAnswer::TDCorvaneAnswer(int status, QJsonObject object, QString path)
    : m_status(status), m_object(std::move(object)), m_path(std::move(path)) {
}

Result<TDCorvaneAnswer> TDCorvaneAnswer::fromBody(int status, const QByteArray& body) {
    // An empty body is a valid answer with an empty object, not an error: a status with no body
    // still reads as an answer whose fields are all absent.
    if (body.isEmpty()) return TDCorvaneAnswer(status, {});
    // The size is checked before parsing, so an oversized body never reaches the JSON parser.
    if (body.size() > kCorvaneMaximumAnswerSize)
        return corvaneMalformedAnswerError(status, QStringLiteral("body"),
                                           QStringLiteral("larger than 64 MiB"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // The parser's own message and byte offset go into the error text.
    if (parseError.error != QJsonParseError::NoError)
        return corvaneMalformedAnswerError(
            status, QStringLiteral("body"),
            QStringLiteral("not JSON: %1 at %2").arg(parseError.errorString()).arg(parseError.offset));
    // A top-level array or scalar is valid JSON but is refused: every accessor expects an object.
    if (!document.isObject())
        return corvaneMalformedAnswerError(status, QStringLiteral("body"),
                                           QStringLiteral("not a JSON object"));
    return TDCorvaneAnswer(status, document.object());
}

QString TDCorvaneAnswer::fieldPath(const QString& key) const {
    // A top-level answer has an empty path, so its fields are named by key alone; inside
    // "changes", key "Task" becomes "changes.Task".
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

TDError TDCorvaneAnswer::fieldError(const QString& key, const QString& problem) const {
    return corvaneMalformedAnswerError(m_status, fieldPath(key), problem);
}

namespace {
// A missing key reads as undefined; both it and an explicit null count as not given.
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}
}  // namespace

Result<std::optional<QString>> TDCorvaneAnswer::optionalString(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (absent(value)) return std::optional<QString>();
    if (!value.isString()) return fieldError(key, QStringLiteral("not a string"));
    return std::optional<QString>(value.toString());
}

Result<std::optional<bool>> TDCorvaneAnswer::optionalBool(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (absent(value)) return std::optional<bool>();
    if (!value.isBool()) return fieldError(key, QStringLiteral("not a boolean"));
    return std::optional<bool>(value.toBool());
}

Result<std::optional<QJsonArray>> TDCorvaneAnswer::optionalArray(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (absent(value)) return std::optional<QJsonArray>();
    if (!value.isArray()) return fieldError(key, QStringLiteral("not an array"));
    return std::optional<QJsonArray>(value.toArray());
}

Result<std::optional<TDCorvaneAnswer>> TDCorvaneAnswer::optionalObject(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (absent(value)) return std::optional<TDCorvaneAnswer>();
    if (!value.isObject()) return fieldError(key, QStringLiteral("not an object"));
    // The child keeps this answer's status and extends the path, so its own field errors name
    // where it sits.
    return std::optional<TDCorvaneAnswer>(TDCorvaneAnswer(m_status, value.toObject(), fieldPath(key)));
}

Result<std::optional<QJsonValue>> TDCorvaneAnswer::optionalScalar(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (absent(value)) return std::optional<QJsonValue>();
    // Booleans, arrays and objects are refused; the value is returned untouched so it can be sent
    // back as it came.
    if (!value.isString() && !value.isDouble())
        return fieldError(key, QStringLiteral("not a string or number"));
    return std::optional<QJsonValue>(value);
}

Result<QString> TDCorvaneAnswer::string(const QString& key) const {
    auto value = optionalString(key);
    // An error of the optional reader passes through unchanged; only a well-typed absence becomes
    // "missing".
    if (!value) return value.error();
    if (!*value) return fieldError(key, QStringLiteral("missing"));
    return **value;
}

Result<TDCorvaneAnswer> TDCorvaneAnswer::objectAt(const QString& key) const {
    auto value = optionalObject(key);
    if (!value) return value.error();
    if (!*value) return fieldError(key, QStringLiteral("missing"));
    return **value;
}
