/*
 * Carries out regular-expression searches, splits and replacements on QStrings through ICU, using
 * compiled expressions from a shared cache. Each public call builds an Operation, which holds the
 * cache lock for the call's whole run, clears the caller's error, fetches the compiled expression,
 * checks and resolves the range, and binds the subject. The call then works through firstMatch,
 * forEachMatch or groupRange and turns the resulting ranges into strings. Misuse goes into the
 * error and is logged after the lock drops, while ICU failures go through failWithStatus; either
 * one empties the record, so the call returns its empty result.
 */
#include "foundation/regex_additions.h"

#include "platform/base/log.h"

#include <unicode/uregex.h>

#include <limits>
#include <vector>

using regex_cache::RKLCachedRegex;

namespace {

// ICU takes lengths and offsets as int32_t, so subjects, templates and buffers must stay below
// this.
constexpr qsizetype kIntMax = std::numeric_limits<int32_t>::max();

using regex_cache::misuseError;

// The state of one operation: the lock held for its whole run and the compiled expression set to the
// subject's range. `record` is null when the operation must give its empty result.
class Operation {
public:
    Operation(const char* function, const QString& subject, const QString& regex, RKLRegexOptions options,
              TDRange range, TDError* error)
        : m_lock(&regex_cache::cacheLock()),
          m_function(function),
          m_regex(regex),
          m_options(options),
          m_error(error) {
        // Cleared first, so after a success the caller's error is empty and after a failure it
        // shows only this call's failure.
        if (error) *error = TDError();
        // The expression is looked up before the range is checked, so a misuse report below
        // replaces any compile error left in *error.
        RKLCachedRegex* record = regex_cache::cachedRegex(regex, options, error);
        // TDRangeToEnd becomes the rest of the subject: location 3 in a subject of 10 units gives
        // length 7. It is resolved only for a location inside the subject, so a bad location still
        // fails the check below.
        if (range.length == TDRangeToEnd && range.location >= 0 && range.location <= subject.size())
            range.length = subject.size() - range.location;
        // Tested as length > size - location rather than as a sum, so the check itself cannot
        // overflow.
        if (range.location < 0 || range.length < 0 || range.location > subject.size() ||
            range.length > subject.size() - range.location) {
            reportMisuse(misuseError("NSRangeException", TDRegexMisuseOutOfBounds, function,
                                     QStringLiteral("Range or index out of bounds.")));
            return;
        }
        if (subject.size() >= kIntMax) {
            reportMisuse(misuseError("NSRangeException", TDRegexMisuseSubjectTooLong, function,
                                     QStringLiteral("String length exceeds INT_MAX.")));
            return;
        }
        if (!record) return;
        int status = 0;
        // On failure the ICU status becomes the caller's error and the record stays null.
        if (!regex_cache::setCachedRegexToString(*record, subject, range, status)) {
            failWithStatus(status);
            return;
        }
        // Set only once every check has passed, so a null record() means the caller must return
        // its empty result.
        m_record = record;
        m_range = range;
    }

    // A caller's mistake is logged once the lock is released, so the logger may itself match patterns.
    ~Operation() {
        // Unlocked explicitly because a member's destructor would otherwise run only after this
        // body, which would leave the log call inside the lock.
        m_lock.unlock();
        if (!m_misuse.isEmpty()) logWithLevel(TDLogWarning, "WARNING", "%@", m_misuse);
    }

    RKLCachedRegex* record() const { return m_record; }
    // Valid only while record() is non-null.
    URegularExpression* icu() const { return m_record->icu_regex; }
    int captureCount() const { return int(m_record->captureCount); }
    TDRange range() const { return m_range; }

    bool checkCapture(int capture) {
        // Capture 0 is the whole match, so valid captures run from 0 to captureCount inclusive.
        if (capture >= 0 && capture <= captureCount()) return true;
        invalidArgument(QStringLiteral("The capture argument is not valid."));
        return false;
    }
    void invalidArgument(const QString& reason) {
        reportMisuse(
            misuseError("NSInvalidArgumentException", TDRegexMisuseInvalidArgument, m_function, reason));
        // Dropping the record puts the operation in its empty-result state for every later step.
        m_record = nullptr;
    }
    void failWithStatus(int status) {
        if (m_error)
            *m_error = regex_cache::icuError(status,
                                             QStringLiteral("ICU regular expression error #%1, %2.")
                                                 .arg(status)
                                                 .arg(QString::fromLatin1(u_errorName(UErrorCode(status)))),
                                             m_regex, m_options);
        m_record = nullptr;
    }

    // The range of a group in the current match, in units of the subject.
    TDRange groupRange(int group, UErrorCode& status) const {
        const int32_t start = uregex_start(icu(), group, &status);
        // ICU gives a start of -1 for a group that took no part in the match, and this is reported
        // as not found.
        if (U_FAILURE(status) || start < 0) return TDRange::notFound();
        const int32_t end = uregex_end(icu(), group, &status);
        // The range's location is added to turn the matcher's offsets into subject offsets: start
        // 2 and end 5 in a range at 10 give {12, 3}.
        return {m_range.location + start, end - start};
    }

    // The first match in the range, reusing the last search when it still stands (an empty match is
    // searched again, since the matcher may have moved past it).
    TDRange firstMatch(UErrorCode& status) {
        RKLCachedRegex& r = *m_record;
        // A cached result is reused only for the same range, and only when it is a miss or a
        // non-empty match.
        if (r.lastFindRange == m_range && (!r.lastMatchRange.isFound() || r.lastMatchRange.length > 0))
            return r.lastMatchRange;
        // Cleared before searching, so a failed search leaves no stale result behind.
        r.lastFindRange = TDRange::notFound();
        const bool found = uregex_find(icu(), 0, &status);
        if (U_FAILURE(status)) return TDRange::notFound();
        r.lastMatchRange = found ? groupRange(0, status) : TDRange::notFound();
        r.lastFindRange = m_range;
        return r.lastMatchRange;
    }

    // Calls visit() at every match until it answers false; the matcher's last search is gone after.
    template <typename Visit>
    UErrorCode forEachMatch(Visit visit) {
        // Stepping with findNext moves the matcher off firstMatch's cached search, so that cache
        // is cleared first.
        m_record->lastFindRange = m_record->lastMatchRange = TDRange::notFound();
        UErrorCode status = U_ZERO_ERROR;
        // Resetting to 0 starts each pass from the range's beginning, so one Operation can run
        // several passes, as replaceAll's retries do.
        uregex_reset(icu(), 0, &status);
        // The loop ends on an ICU failure, when no match is left, or when visit answers false; the
        // returned status tells a failure from a normal end.
        while (U_SUCCESS(status) && uregex_findNext(icu(), &status))
            if (!visit(status)) break;
        return status;
    }

private:
    void reportMisuse(TDError error) {
        // Only the description is kept, for logging; the full error goes to the caller.
        m_misuse = error.description;
        if (m_error) *m_error = std::move(error);
    }

    QMutexLocker<QMutex> m_lock;
    const char* m_function;
    // A reference to the caller's expression, which outlives the Operation because the Operation
    // lives inside that call.
    const QString& m_regex;
    RKLRegexOptions m_options;
    TDError* m_error;
    RKLCachedRegex* m_record = nullptr;
    TDRange m_range;
    QString m_misuse;
};

QString textOf(const QString& subject, TDRange range) {
    // Both a miss and an empty match give an empty but non-null string, unlike the null that
    // stringByMatching returns when nothing matched.
    if (!range.isFound() || range.length == 0) return QString(QLatin1String(""));
    return subject.mid(range.location, range.length);
}

// The ranges of every capture (0 first) of every match, or of the first match only.
QList<QList<TDRange>> allCaptureRanges(Operation& op, bool firstOnly) {
    QList<QList<TDRange>> matches;
    const UErrorCode status = op.forEachMatch([&](UErrorCode& st) {
        QList<TDRange> ranges;
        // Reads every group of the current match, with 0 first; groups that took no part come out
        // as not found.
        for (int g = 0; g <= op.captureCount(); ++g) ranges.append(op.groupRange(g, st));
        matches.append(ranges);
        // With firstOnly the loop stops after the first match, and a failed group lookup stops it
        // too, so the failure surfaces through forEachMatch.
        return !firstOnly && U_SUCCESS(st);
    });
    if (U_FAILURE(status)) {
        op.failWithStatus(status);
        return {};
    }
    return matches;
}

bool checkKeys(Operation& op, const RKLKeysAndCaptures& keysAndCaptures) {
    const qsizetype count = keysAndCaptures.size();
    for (qsizetype i = 0; i < count; ++i) {
        const auto& [key, capture] = keysAndCaptures.at(i);
        // Keys are checked before any matching, so a bad key or capture fails the call with
        // nothing matched; the message counts keys from 1.
        if (key.isNull()) {
            op.invalidArgument(
                QStringLiteral("The capture key (key %1 of %2) is NULL.").arg(i + 1).arg(count));
            return false;
        }
        if (capture < 0 || capture > op.captureCount()) {
            op.invalidArgument(
                QStringLiteral("The capture argument %1 (capture %2 of %3) for key '%4' is not valid.")
                    .arg(capture)
                    .arg(i + 1)
                    .arg(count)
                    .arg(key));
            return false;
        }
    }
    return true;
}

RKLCaptureDictionary dictionaryOf(const QString& subject, const QList<TDRange>& ranges,
                                  const RKLKeysAndCaptures& keysAndCaptures) {
    RKLCaptureDictionary dictionary;
    for (const auto& [key, capture] : keysAndCaptures)
        if (ranges.at(capture).isFound()) dictionary.insert(key, textOf(subject, ranges.at(capture)));
    return dictionary;
}

struct Replaced {
    QString text;
    qsizetype count = 0;
};

// Every match of the operation's range replaced by the template; nullopt on error.
std::optional<Replaced> replaceAll(Operation& op, const QString& replacement) {
    const qsizetype length = op.range().length;
    // The parts of the first capacity guess are checked so that the guess itself stays below
    // int32_t's limit.
    if (replacement.size() >= kIntMax || length / 2 + replacement.size() * 2 >= kIntMax) {
        op.invalidArgument(QStringLiteral("Replacement string length exceeds INT_MAX."));
        return std::nullopt;
    }
    // The first guess allows growth by half plus two copies of the template: length 100 and a
    // template of 5 give 100 + 50 + 10 + 16 = 176.
    qsizetype capacity = length + length / 2 + replacement.size() * 2 + 16;
    for (;;) {
        if (capacity >= kIntMax) {
            op.invalidArgument(QStringLiteral("Replaced string length exceeds INT_MAX."));
            return std::nullopt;
        }
        // One unit beyond capacity leaves room for the terminating zero that ICU writes after the
        // text when it fits.
        std::vector<UChar> buffer(size_t(capacity) + 1);
        UChar* dest = buffer.data();
        auto room = int32_t(capacity);
        int32_t needed = 0;
        qsizetype count = 0;
        UErrorCode appendStatus = U_ZERO_ERROR;
        // Each append moves dest and lowers room; after an overflow ICU goes on adding the needed
        // length, so one pass learns the full size of the result.
        const UErrorCode findStatus = op.forEachMatch([&](UErrorCode&) {
            ++count;
            needed +=
                uregex_appendReplacement(op.icu(), reinterpret_cast<const UChar*>(replacement.constData()),
                                         int32_t(replacement.size()), &dest, &room, &appendStatus);
            // An overflow does not stop the loop, so needed grows to cover the whole result; any
            // other append failure ends the loop.
            return U_SUCCESS(appendStatus) || appendStatus == U_BUFFER_OVERFLOW_ERROR;
        });
        if (U_FAILURE(findStatus)) {
            op.failWithStatus(findStatus);
            return std::nullopt;
        }
        // The tail after the last match is appended too, which is the whole range when nothing
        // matched.
        if (U_SUCCESS(appendStatus) || appendStatus == U_BUFFER_OVERFLOW_ERROR)
            needed += uregex_appendTail(op.icu(), &dest, &room, &appendStatus);
        if (appendStatus == U_BUFFER_OVERFLOW_ERROR) {
            // The second pass gets the exact need plus a little: needed 300 makes capacity 304,
            // and the loop runs again from the first match.
            capacity = qsizetype(needed) + 4;
            continue;
        }
        if (U_FAILURE(appendStatus)) {
            op.failWithStatus(appendStatus);
            return std::nullopt;
        }
        // needed counts the units written, so the string takes exactly the replaced text.
        return Replaced{QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), needed), count};
    }
}

}  // namespace

bool isMatchedByRegex(const QString& subject, const QString& regex, RKLRegexOptions options, TDRange range,
                      TDError* error) {
    // Capture 0 asks for any match of the whole expression.
    return rangeOfRegex(subject, regex, 0, options, range, error).isFound();
}

TDRange rangeOfRegex(const QString& subject, const QString& regex, int capture, RKLRegexOptions options,
                     TDRange range, TDError* error) {
    Operation op("rangeOfRegex", subject, regex, options, range, error);
    if (!op.record() || !op.checkCapture(capture)) return TDRange::notFound();
    UErrorCode status = U_ZERO_ERROR;
    const TDRange match = op.firstMatch(status);
    // For a capture other than 0, the group's range replaces the match's range; a group that took
    // no part gives not found.
    if (U_SUCCESS(status) && match.isFound() && capture != 0) {
        const TDRange group = op.groupRange(capture, status);
        if (U_SUCCESS(status)) return group;
    }
    if (U_FAILURE(status)) {
        op.failWithStatus(status);
        return TDRange::notFound();
    }
    return match;
}

QString stringByMatching(const QString& subject, const QString& regex, int capture, RKLRegexOptions options,
                         TDRange range, TDError* error) {
    const TDRange found = rangeOfRegex(subject, regex, capture, options, range, error);
    // Null when nothing matched, and an empty non-null string for an empty match.
    return found.isFound() ? textOf(subject, found) : QString();
}

QStringList componentsSeparatedByRegex(const QString& subject, const QString& regex, RKLRegexOptions options,
                                       TDRange range, TDError* error) {
    Operation op("componentsSeparatedByRegex", subject, regex, options, range, error);
    // An empty range yields no pieces at all rather than one empty piece.
    if (!op.record() || op.range().length == 0) return {};
    QList<TDRange> pieces;
    qsizetype pieceStart = op.range().location;
    qsizetype keep = 0;  // records up to the last match whose piece was not empty
    qsizetype lastEnd = -1;
    const UErrorCode status = op.forEachMatch([&](UErrorCode& st) {
        const TDRange match = op.groupRange(0, st);
        // An empty match at the start of the current piece splits nothing and is skipped: "ab"
        // split by an empty pattern skips the match at 0 and cuts at 1 and 2, which gives "a" and
        // "b".
        if (match.length == 0 && match.location == pieceStart) return U_SUCCESS(st);
        const TDRange piece{pieceStart, match.location - pieceStart};
        pieces.append(piece);
        // Each piece is followed by its match's groups, so captured separators appear between the
        // pieces, and a group that took no part gives an empty string.
        for (int g = 1; g <= op.captureCount(); ++g) pieces.append(op.groupRange(g, st));
        if (piece.length > 0) keep = pieces.size();
        pieceStart = lastEnd = match.end();
        return U_SUCCESS(st);
    });
    if (U_FAILURE(status)) {
        op.failWithStatus(status);
        return {};
    }
    // When the last match ends the range, the trailing empty piece and any empty pieces and
    // captures after the last non-empty piece are dropped: "a,," split by "," keeps only "a".
    if (lastEnd == op.range().end()) {
        pieces.resize(keep);
    } else {
        // Otherwise the text after the last match, or the whole range when nothing matched,
        // becomes the final piece.
        pieces.append({pieceStart, op.range().end() - pieceStart});
    }
    QStringList result;
    result.reserve(pieces.size());
    for (const TDRange& piece : pieces) result.append(textOf(subject, piece));
    return result;
}

QStringList componentsMatchedByRegex(const QString& subject, const QString& regex, int capture,
                                     RKLRegexOptions options, TDRange range, TDError* error) {
    Operation op("componentsMatchedByRegex", subject, regex, options, range, error);
    if (!op.record() || !op.checkCapture(capture)) return {};
    QStringList result;
    const UErrorCode status = op.forEachMatch([&](UErrorCode& st) {
        // A group that took no part adds an empty string, so there is still one entry for each
        // match.
        result.append(textOf(subject, op.groupRange(capture, st)));
        return U_SUCCESS(st);
    });
    if (U_FAILURE(status)) {
        op.failWithStatus(status);
        return {};
    }
    return result;
}

QStringList captureComponentsMatchedByRegex(const QString& subject, const QString& regex,
                                            RKLRegexOptions options, TDRange range, TDError* error) {
    Operation op("captureComponentsMatchedByRegex", subject, regex, options, range, error);
    if (!op.record()) return {};
    // Only the first match is read; with no match the list is empty.
    const QList<QList<TDRange>> matches = allCaptureRanges(op, true);
    QStringList result;
    if (!matches.isEmpty())
        for (const TDRange& r : matches.first()) result.append(textOf(subject, r));
    return result;
}

QList<QStringList> arrayOfCaptureComponentsMatchedByRegex(const QString& subject, const QString& regex,
                                                          RKLRegexOptions options, TDRange range,
                                                          TDError* error) {
    Operation op("arrayOfCaptureComponentsMatchedByRegex", subject, regex, options, range, error);
    if (!op.record()) return {};
    QList<QStringList> result;
    for (const QList<TDRange>& match : allCaptureRanges(op, false)) {
        QStringList texts;
        for (const TDRange& r : match) texts.append(textOf(subject, r));
        result.append(texts);
    }
    return result;
}

RKLCaptureDictionary dictionaryByMatchingRegex(const QString& subject, const QString& regex,
                                               const RKLKeysAndCaptures& keysAndCaptures,
                                               RKLRegexOptions options, TDRange range, TDError* error) {
    Operation op("dictionaryByMatchingRegex", subject, regex, options, range, error);
    if (!op.record() || !checkKeys(op, keysAndCaptures)) return {};
    const QList<QList<TDRange>> matches = allCaptureRanges(op, true);
    // With no match the dictionary is empty, even for keys whose captures would be valid.
    return matches.isEmpty() ? RKLCaptureDictionary()
                             : dictionaryOf(subject, matches.first(), keysAndCaptures);
}

QList<RKLCaptureDictionary> arrayOfDictionariesByMatchingRegex(const QString& subject, const QString& regex,
                                                               const RKLKeysAndCaptures& keysAndCaptures,
                                                               RKLRegexOptions options, TDRange range,
                                                               TDError* error) {
    Operation op("arrayOfDictionariesByMatchingRegex", subject, regex, options, range, error);
    if (!op.record() || !checkKeys(op, keysAndCaptures)) return {};
    QList<RKLCaptureDictionary> result;
    for (const QList<TDRange>& match : allCaptureRanges(op, false))
        result.append(dictionaryOf(subject, match, keysAndCaptures));
    return result;
}

QString stringByReplacingOccurrencesOfRegex(const QString& subject, const QString& regex,
                                            const QString& replacement, RKLRegexOptions options,
                                            TDRange range, TDError* error) {
    Operation op("stringByReplacingOccurrencesOfRegex", subject, regex, options, range, error);
    if (!op.record()) return {};
    const std::optional<Replaced> replaced = replaceAll(op, replacement);
    if (!replaced) return {};
    // With no match the ranged text is returned unchanged, not the whole subject.
    if (replaced->count == 0) return textOf(subject, op.range());
    // A null result becomes an empty non-null string, so null keeps meaning failure.
    return replaced->text.isNull() ? QString(QLatin1String("")) : replaced->text;
}

qsizetype replaceOccurrencesOfRegex(QString& subject, const QString& regex, const QString& replacement,
                                    RKLRegexOptions options, TDRange range, TDError* error) {
    std::optional<Replaced> replaced;
    TDRange resolved;
    {
        // Scoped so the lock is released before the subject is changed below.
        Operation op("replaceOccurrencesOfRegex", subject, regex, options, range, error);
        if (!op.record()) return -1;
        replaced = replaceAll(op, replacement);
        if (!replaced) return -1;
        resolved = op.range();
        // Called only when something will be replaced, and while the lock is still held.
        if (replaced->count > 0) regex_cache::clearSubjectLink(*op.record());
    }
    // Only the resolved range is replaced, so text outside it stays as it was.
    if (replaced->count > 0) subject.replace(resolved.location, resolved.length, replaced->text);
    // -1 means failure and 0 means no match.
    return replaced->count;
}

int captureCountForRegex(const QString& regex, RKLRegexOptions options, TDError* error) {
    // Takes the cache lock directly, since no subject or range is involved.
    QMutexLocker lock(&regex_cache::cacheLock());
    if (error) *error = TDError();
    const RKLCachedRegex* record = regex_cache::cachedRegex(regex, options, error);
    // -1 when the expression does not compile, with the reason left in *error.
    return record ? int(record->captureCount) : -1;
}

bool isRegexValid(const QString& regex, RKLRegexOptions options, TDError* error) {
    return captureCountForRegex(regex, options, error) >= 0;
}

void clearStringCache() {
    regex_cache::clearStringCache();
}

void flushCachedRegexData(const QString& subject) {
    regex_cache::flushCachedRegexData(subject);
}

QString stringByEscapingRegexExpressions(const QString& text) {
    // The backslash is escaped too, or a literal backslash would escape what follows it.
    static const QString pattern = QStringLiteral("[\\\\\\*\\?\\+\\[\\]\\(\\)\\{\\}\\^\\$\\|\\.\\/]");
    // $0 puts the whole match after a literal backslash, so a dot becomes a backslash followed by
    // the dot.
    static const QString escapedMatch = QStringLiteral("\\\\$0");
    return stringByReplacingOccurrencesOfRegex(text, pattern, escapedMatch);
}

QList<TDRange> rangesOfRegex(const QString& subject, const QString& regex) {
    return rkl_rangeEnumeratorWithRegex(subject, regex).allObjects();
}

std::optional<TDRange> RKLMatchEnumerator::p_nextRange() {
    // Once finished, the enumerator stays finished; a location past the end also ends it.
    if (m_finished || m_location > m_string.size()) {
        m_finished = true;
        return std::nullopt;
    }
    // Each step is a separate rangeOfRegex call from the current location to the end, so the cache
    // lock is taken and released once per match.
    const TDRange found = rangeOfRegex(m_string, m_regex, 0, RKLNoOptions, {m_location, TDRangeToEnd});
    if (!found.isFound()) {
        m_finished = true;
        return std::nullopt;
    }
    // After an empty match the location moves on by one unit, or the same empty match would be
    // found forever: an empty match at 4 makes the next search start at 5.
    m_location = found.end() + (found.length == 0 ? 1 : 0);
    return found;
}

std::optional<QString> RKLMatchEnumerator::nextObject() {
    const std::optional<TDRange> found = p_nextRange();
    if (!found) return std::nullopt;
    return textOf(m_string, *found);
}

QStringList RKLMatchEnumerator::allObjects() {
    QStringList all;
    while (std::optional<QString> next = nextObject()) all.append(*next);
    return all;
}

QList<TDRange> RKLRangeEnumerator::allObjects() {
    QList<TDRange> all;
    while (std::optional<TDRange> next = nextObject()) all.append(*next);
    return all;
}

RKLMatchEnumerator rkl_matchEnumeratorWithRegex(const QString& string, const QString& regex) {
    return RKLMatchEnumerator(string, regex);
}

RKLRangeEnumerator rkl_rangeEnumeratorWithRegex(const QString& string, const QString& regex) {
    return RKLRangeEnumerator(string, regex);
}
