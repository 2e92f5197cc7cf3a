/*
 * Converts values between the model's objects and their D-Bus forms, and builds the replies that
 * the scripting bus objects send. A task or group is addressed by an object path made of its
 * kind's base path plus one element encoded from its UID. pathOf builds such a path, and objectAt
 * parses one back and looks the object up through TDScriptingObjects. busValue and modelValue
 * apply that mapping to property values going out and coming in, and objectsAt does the same for
 * an array argument. The reply helpers wrap a result or a TDError into a message on the given
 * connection, and interfaceXml renders one interface's introspection block.
 */
#include "auxiliary/gui/script_bus_values.h"

#include "auxiliary/script_errors.h"
#include "model/group.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/desktop/bus/object_path_element.h"
#include "platform/objectstore/managed_object.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace scriptbus {

// Tasks are tested before groups. An object that is neither maps to the root path "/".
QDBusObjectPath pathOf(const TDLibraryObject* object) {
    // The from() lookups take a non-const pointer, so the const is cast away; the object is only
    // inspected here.
    auto* mutableObject = const_cast<TDLibraryObject*>(object);
    if (TDTask::from(mutableObject))
        return QDBusObjectPath(kTasksPath + QLatin1Char('/') + platform::objectPathElement(object->uid()));
    if (TDGroup::from(mutableObject))
        return QDBusObjectPath(kGroupsPath + QLatin1Char('/') + platform::objectPathElement(object->uid()));
    return QDBusObjectPath(QStringLiteral("/"));
}

Result<TDLibraryObject*> objectAt(const TDScriptingObjects& objects, const QString& path) {
    // Only a path exactly one element below base yields a name: with base B, "B/x" gives the
    // decoded "x", while "B/x/y" is rejected for its extra slash. Appending '/' to base before the
    // prefix test keeps a sibling such as "B2/x" from matching B.
    const auto below = [&path](const QString& base) -> std::optional<QString> {
        if (!path.startsWith(base + QLatin1Char('/'))) return std::nullopt;
        const QString element = path.mid(base.size() + 1);
        if (element.contains(QLatin1Char('/'))) return std::nullopt;
        return platform::nameFromObjectPathElement(element);
    };
    // A failed task lookup is returned as is, rather than falling through to the groups test.
    if (const std::optional<QString> uid = below(kTasksPath)) {
        const Result<TDTask*> task = objects.task(*uid);
        if (!task) return task.error();
        return static_cast<TDLibraryObject*>(*task);
    }
    if (const std::optional<QString> uid = below(kGroupsPath)) {
        const Result<TDGroup*> group = objects.group(*uid);
        if (!group) return group.error();
        return static_cast<TDLibraryObject*>(*group);
    }
    // The path lies in neither subtree.
    return TDUnknownObjectError();
}

// Only the "o" signature is rewritten: the variant is read as a managed object and replaced by its
// object path. Every other signature passes the value through unchanged, so an "ao" value must
// already be in path form, as Selection is through pathsOf.
QVariant busValue(const QVariant& value, const QString& signature) {
    if (signature == QLatin1String("o"))
        return QVariant::fromValue(
            pathOf(dynamic_cast<TDLibraryObject*>(platform::managedObjectFromVariant(value))));
    return value;
}

// The inverse of busValue for an incoming value. One QDBusVariant layer is unwrapped first, then
// an object path is turned into its object's variant through objectAt, so a path naming no object
// becomes an error. Any other value is returned as is.
Result<QVariant> modelValue(const TDScriptingObjects& objects, const QVariant& value) {
    QVariant plain = value;
    if (plain.metaType() == QMetaType::fromType<QDBusVariant>())
        plain = qvariant_cast<QDBusVariant>(plain).variant();
    if (plain.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        const Result<TDLibraryObject*> object =
            objectAt(objects, qvariant_cast<QDBusObjectPath>(plain).path());
        if (!object) return object.error();
        return platform::objectVariant(*object);
    }
    return plain;
}

// Accepts either a still-marshalled QDBusArgument whose signature is "ao" or an already
// demarshalled list of paths. Each path is resolved in order, and the loop stops at the first one
// that fails, so the result is all or nothing; an empty array gives an empty list.
Result<QList<TDLibraryObject*>> objectsAt(const TDScriptingObjects& objects, const QVariant& argument) {
    QVariant plain = argument;
    if (plain.metaType() == QMetaType::fromType<QDBusVariant>())
        plain = qvariant_cast<QDBusVariant>(plain).variant();
    QList<QDBusObjectPath> paths;
    if (plain.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument array = qvariant_cast<QDBusArgument>(plain);
        if (array.currentSignature() != QLatin1String("ao"))
            return TDScriptError(TDScriptErrorInvalidValue,
                                 QStringLiteral("Expected an array of object paths"));
        array >> paths;
    } else if (plain.metaType() == QMetaType::fromType<QList<QDBusObjectPath>>()) {
        paths = qvariant_cast<QList<QDBusObjectPath>>(plain);
    } else {
        return TDScriptError(TDScriptErrorInvalidValue, QStringLiteral("Expected an array of object paths"));
    }
    QList<TDLibraryObject*> found;
    for (const QDBusObjectPath& path : std::as_const(paths)) {
        const Result<TDLibraryObject*> object = objectAt(objects, path.path());
        if (!object) {
            // The failing path is logged before its lookup error is returned.
            logWithLevel(TDLogError, "ERROR", "Could not evaluate direct parameter: %@", path.path());
            return object.error();
        }
        found.append(*object);
    }
    return found;
}

// Keeps the order and the count of the input; an object that is neither a task nor a group appears
// as "/".
QList<QDBusObjectPath> pathsOf(const QList<TDLibraryObject*>& objects) {
    QList<QDBusObjectPath> paths;
    paths.reserve(objects.size());
    for (const TDLibraryObject* object : objects) paths.append(pathOf(object));
    return paths;
}

// The error name is a fixed prefix plus TDScriptErrorName of the error, and the text joins the
// code and the description: code 12 with "Not found" reads "12: Not found".
void replyError(const QDBusMessage& message, const QDBusConnection& connection, const TDError& error) {
    connection.send(
        message.createErrorReply(QStringLiteral("com.vantorel.Ordello.Error.") + TDScriptErrorName(error),
                                 QStringLiteral("%1: %2").arg(error.code).arg(error.description)));
}

// A Move call sent with "o" where "oi" is expected gets the text: Move takes arguments of type
// "oi", not "o".
void replyInvalidArguments(const QDBusMessage& message, const QDBusConnection& connection,
                           const QString& expected) {
    connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                             QStringLiteral("%1 takes arguments of type \"%2\", not \"%3\"")
                                                 .arg(message.member(), expected, message.signature())));
}

// With no values the reply carries no arguments, which is how replyStatus reports success.
void reply(const QDBusMessage& message, const QDBusConnection& connection, const QVariantList& values) {
    QDBusMessage answer = message.createReply();
    answer.setArguments(values);
    connection.send(answer);
}

// Each property's type is its D-Bus signature, and its access is "readwrite" only when the
// property is writable. methodsXml is appended verbatim, so it must be a complete fragment of
// method elements.
QString interfaceXml(const QString& interface, const QList<TDScriptingObjects::Property>& properties,
                     const char* methodsXml) {
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(interface);
    for (const TDScriptingObjects::Property& property : properties)
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                   .arg(property.name, property.signature,
                        property.writable ? QStringLiteral("readwrite") : QStringLiteral("read"));
    xml += QLatin1String(methodsXml);
    xml += QLatin1String("  </interface>\n");
    return xml;
}

}  // namespace scriptbus
