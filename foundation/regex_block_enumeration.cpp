/*
 * Runs ICU regular expressions over a range of a QString and hands each match, or each piece
 * between matches, to a caller's callback; the replacement variants build new text from what the
 * callback returns. Every public function goes through rkl_performEnumerationUsingBlock, which
 * checks the callback, the options, the range and the subject length before building an
 * RKLBlockEnumerationHelper. The helper clones the cached compiled expression under the cache lock
 * and points it at the range's characters. Its enumerate drives uregex_findNext and turns ICU
 * offsets back into subject offsets, and hand fills the per-group slots before each call. In-place
 * replacement flushes cached regex data before it edits the subject.
 */
#include "foundation/regex_block_enumeration.h"

#include "foundation/regex_cache.h"
#include "platform/base/log.h"

#include <unicode/uregex.h>

#include <limits>

namespace {

// ICU takes int32_t lengths and offsets (uregex_setText gets an int32_t length), so subjects of
// this size or longer are refused.
constexpr qsizetype kLongestBlockSubject = std::numeric_limits<int32_t>::max();

// Only the three known bits may be set, with two further rules: NotRequired and Reusable exclude
// each other, e.g. 0x200|0x800 is refused, and 0x400 is refused with the match operation.
bool enumerationOptionsAreValid(RKLBlockEnumerationOp op, RKLRegexEnumerationOptions options) {
    constexpr RKLRegexEnumerationOptions known = RKLEnumerationCapturedStringsNotRequired |
                                                 RKLEnumerationReleasesReplacementString |
                                                 RKLEnumerationReusableCapturedStrings;
    if ((options & ~known) != 0) return false;
    if ((options & RKLEnumerationCapturedStringsNotRequired) &&
        (options & RKLEnumerationReusableCapturedStrings))
        return false;
    return !(options & RKLEnumerationReleasesReplacementString) || op == RKLBlockEnumerationReplaceOp;
}

// The range of a group of the current match, in units of the subject whose text starts at `offset`.
TDRange capturedRange(URegularExpression* regex, qsizetype offset, int group, UErrorCode& status) {
    // uregex_start gives -1 for a group that took no part, which becomes notFound. ICU offsets
    // count from the text set on the matcher, which begins at `offset`: with offset 10, start 3
    // and end 5, the result is {13, 2}.
    const int32_t start = uregex_start(regex, group, &status);
    if (U_FAILURE(status) || start < 0) return TDRange::notFound();
    const int32_t end = uregex_end(regex, group, &status);
    return {offset + start, end - start};
}

// ran false means the call was refused or the matcher failed; `replaced` is then a null string and
// `replacements` is 0.
struct EnumerationRun {
    bool ran = false;
    TDRange range;
    QString replaced;
    qsizetype replacements = 0;
};

// Logs the misuse as a warning, stores it in `error` when one was given, and answers a default run
// (ran false).
EnumerationRun refuseEnumeration(TDError* error, const char* kind, TDRegexMisuseCode code,
                                 const char* function, const char* reason) {
    TDError misuse = regex_cache::misuseError(kind, code, function, QString::fromLatin1(reason));
    logWithLevel(TDLogWarning, "WARNING", "%@", misuse.description);
    if (error) *error = std::move(misuse);
    return {};
}

// Checks the arguments, then hands every match or piece to `block`, or (with `replacement`) builds the
// range's text with each match replaced.
EnumerationRun rkl_performEnumerationUsingBlock(RKLBlockEnumerationOp op, bool split, const char* function,
                                                const QString& subject, const QString& regex,
                                                RKLRegexOptions options, TDRange range, TDError* error,
                                                RKLRegexEnumerationOptions enumerationOptions,
                                                const RKLEnumerationBlock* block,
                                                const RKLReplacementBlock* replacement) {
    // Cleared first, so a successful run leaves a default TDError behind.
    if (error) *error = TDError();
    // An empty std::function counts as a null block.
    if ((block && !*block) || (replacement && !*replacement))
        return refuseEnumeration(error, "NSInvalidArgumentException", TDRegexMisuseInvalidArgument, function,
                                 "The block argument is NULL.");
    if (!enumerationOptionsAreValid(op, enumerationOptions))
        return refuseEnumeration(error, "NSInvalidArgumentException", TDRegexMisuseInvalidArgument, function,
                                 "The RKLRegexEnumerationOptions argument is not valid.");
    // TDRangeToEnd is resolved only for an in-bounds location: with size 20 and location 5 the
    // length becomes 15. An out-of-bounds location falls through to the bounds check below.
    if (range.length == TDRangeToEnd && range.location >= 0 && range.location <= subject.size())
        range.length = subject.size() - range.location;
    // Comparing the length with size minus location avoids overflowing location + length.
    if (range.location < 0 || range.length < 0 || range.location > subject.size() ||
        range.length > subject.size() - range.location)
        return refuseEnumeration(error, "NSRangeException", TDRegexMisuseOutOfBounds, function,
                                 "Range or index out of bounds.");
    // The comparison is >=, so a subject of exactly INT32_MAX characters is also refused.
    if (subject.size() >= kLongestBlockSubject)
        return refuseEnumeration(error, "NSRangeException", TDRegexMisuseSubjectTooLong, function,
                                 "String length exceeds INT_MAX.");

    RKLBlockEnumerationHelper helper(subject, range, regex, options, enumerationOptions, error);
    // The constructor has already reported why the helper is not ready.
    if (!helper.isReady()) return {};
    EnumerationRun run;
    run.range = range;
    if (op == RKLBlockEnumerationMatchOp) {
        run.ran = helper.enumerate(split, *block);
        return run;
    }
    qsizetype copied = range.location;  // the subject is copied up to here
    run.ran =
        helper.enumerate(false, [&](int count, const QString* strings, const TDRange* ranges, bool* stop) {
            // ranges[0] is the whole match in subject coordinates. The untouched text since the
            // previous match goes first: for range {0,10} and a match {3,2} with copied 0,
            // characters 0–2 are appended, then the replacement, and copied becomes 5.
            run.replaced += QStringView(subject).sliced(copied, ranges[0].location - copied);
            run.replaced += (*replacement)(count, strings, ranges, stop);
            copied = ranges[0].end();
            ++run.replacements;
        });
    // On a matcher error the partial text is dropped and the null string is answered.
    if (!run.ran) return {};
    // Appends the tail after the last match, or the whole range when nothing matched. After a
    // stop, the rest of the range is copied unchanged.
    run.replaced += QStringView(subject).sliced(copied, range.end() - copied);
    // An empty result is made non-null so that callers can tell it apart from the null string of
    // an error.
    if (run.replaced.isNull()) run.replaced = QString(QLatin1String(""));
    return run;
}

}  // namespace

RKLBlockEnumerationHelper::RKLBlockEnumerationHelper(const QString& subject, TDRange range,
                                                     const QString& regex, RKLRegexOptions options,
                                                     RKLRegexEnumerationOptions enumerationOptions,
                                                     TDError* error)
    : m_subject(subject),
      m_range(range),
      m_pattern(regex),
      m_options(options),
      m_enumerationOptions(enumerationOptions),
      m_error(error) {
    UErrorCode status = U_ZERO_ERROR;
    {
        // The lock is held only for the lookup and the clone, so callbacks run without it.
        QMutexLocker lock(&regex_cache::cacheLock());
        const regex_cache::RKLCachedRegex* record = regex_cache::cachedRegex(regex, options, error);
        // Leaving m_regex null makes isReady() false.
        if (!record) return;
        // The clone has its own match state, so other users of the cached record are not
        // disturbed.
        m_regex = uregex_clone(record->icu_regex, &status);
        m_groupCount = int(record->captureCount);
    }
    if (U_SUCCESS(status)) {
        regex_cache::limitMatchTime(m_regex);
        // ICU does not copy the text, so m_subject must stay alive and unchanged while m_regex is
        // in use. Offsets then count from range.location.
        uregex_setText(m_regex, reinterpret_cast<const UChar*>(m_subject.constData()) + range.location,
                       int32_t(range.length), &status);
    }
    if (U_FAILURE(status)) {
        failed(status);
        if (m_regex) uregex_close(m_regex);
        m_regex = nullptr;
        return;
    }
    // One slot for the whole match plus one for each group.
    m_capturedRanges.resize(m_groupCount + 1);
    m_capturedStrings.resize(m_groupCount + 1);
}

RKLBlockEnumerationHelper::~RKLBlockEnumerationHelper() {
    if (m_regex) uregex_close(m_regex);
}

// Adds the subject range and the enumeration options to the ICU error's userInfo. It always
// answers false, so callers can return its result.
bool RKLBlockEnumerationHelper::failed(int status) {
    if (m_error) {
        *m_error = regex_cache::icuError(status, QStringLiteral("An unexpected error occurred."), m_pattern,
                                         m_options);
        m_error->userInfo.insert(QStringLiteral("RKLICURegexSubjectRange"),
                                 QStringLiteral("{%1, %2}").arg(m_range.location).arg(m_range.length));
        m_error->userInfo.insert(QStringLiteral("RKLICURegexEnumerationOptions"), m_enumerationOptions);
    }
    return false;
}

// False when the block set its stop flag.
bool RKLBlockEnumerationHelper::hand(const TDRange* ranges, int count, const RKLEnumerationBlock& block) {
    // Slots at or past count become notFound. In split mode count is 1, so only slot 0 holds the
    // piece.
    for (int i = 0; i <= m_groupCount; ++i) m_capturedRanges[i] = i < count ? ranges[i] : TDRange::notFound();
    const bool wantsStrings = !(m_enumerationOptions & RKLEnumerationCapturedStringsNotRequired);
    if (wantsStrings) {
        const bool reusable = m_enumerationOptions & RKLEnumerationReusableCapturedStrings;
        for (int i = 0; i <= m_groupCount; ++i) {
            const TDRange r = m_capturedRanges.at(i);
            // A missing or empty capture gets a non-null empty string, not a null one.
            if (!r.isFound() || r.length == 0)
                m_capturedStrings[i] = QString(QLatin1String(""));
            else if (reusable)
                m_capturedStrings[i] = QString::fromRawData(m_subject.constData() + r.location, r.length);
            else
                m_capturedStrings[i] = m_subject.mid(r.location, r.length);
        }
    }
    bool stop = false;
    // The strings pointer is null when strings are not wanted; the ranges are always given.
    block(count, wantsStrings ? m_capturedStrings.constData() : nullptr, m_capturedRanges.constData(), &stop);
    return !stop;
}

bool RKLBlockEnumerationHelper::enumerate(bool split, const RKLEnumerationBlock& block) {
    UErrorCode icuStatus = U_ZERO_ERROR;
    const auto groupRange = [&](int group) {
        return capturedRange(m_regex, m_range.location, group, icuStatus);
    };
    // Resetting to 0 makes each enumerate call start at the beginning of the range.
    uregex_reset(m_regex, 0, &icuStatus);
    if (!split) {
        QList<TDRange> ranges(m_groupCount + 1);
        while (U_SUCCESS(icuStatus) && uregex_findNext(m_regex, &icuStatus)) {
            // All groups are read first, and the shared status is checked once afterwards.
            for (int g = 0; g <= m_groupCount; ++g) ranges[g] = groupRange(g);
            if (U_FAILURE(icuStatus)) break;
            // A stop by the block still counts as a successful run.
            if (!hand(ranges.constData(), m_groupCount + 1, block)) return true;
        }
        return U_FAILURE(icuStatus) ? failed(icuStatus) : true;
    }
    // An empty range yields no pieces at all.
    if (m_range.length == 0) return U_FAILURE(icuStatus) ? failed(icuStatus) : true;
    // Pieces after the last non-empty one are held back: when only empty pieces follow it to the end of
    // the range, they are dropped, as componentsSeparatedByRegex drops them.
    QList<TDRange> held;
    // Hands each held range as a one-slot piece, in order, and keeps the list when the block
    // stops.
    const auto handHeld = [&] {
        for (const TDRange& piece : std::as_const(held))
            if (!hand(&piece, 1, block)) return false;
        held.clear();
        return true;
    };
    qsizetype pieceStart = m_range.location;
    // -1 means no separating match has been seen yet.
    qsizetype lastEnd = -1;
    while (U_SUCCESS(icuStatus) && uregex_findNext(m_regex, &icuStatus)) {
        const TDRange match = groupRange(0);
        if (U_FAILURE(icuStatus)) break;
        // An empty match at the start of the open piece would separate nothing, so it is skipped.
        if (match.length == 0 && match.location == pieceStart) continue;
        const TDRange piece{pieceStart, match.location - pieceStart};
        held.append(piece);
        // Each group's range follows the piece as a piece of its own, notFound when the group took
        // no part.
        for (int g = 1; g <= m_groupCount; ++g) held.append(groupRange(g));
        // Empty pieces, and the groups after them, wait in `held` until a non-empty piece arrives.
        // With "a,," and ",", the piece {2,0} is held and then dropped below, because the last
        // match ends at 3, the range's end.
        if (piece.length > 0 && !handHeld()) return true;
        pieceStart = lastEnd = match.end();
    }
    if (U_FAILURE(icuStatus)) return failed(icuStatus);
    // A range that ends exactly at a match has only empty pieces left, so everything still held is
    // dropped.
    if (lastEnd == m_range.end()) return true;
    held.append({pieceStart, m_range.end() - pieceStart});
    // Its result is ignored, since a stop on the final pieces is still success.
    handHeld();
    return true;
}

bool enumerateStringsMatchedByRegex(const QString& subject, const QString& regex,
                                    const RKLEnumerationBlock& block) {
    // Whole subject, no regex or enumeration options, and no error out-parameter.
    return enumerateStringsMatchedByRegex(subject, regex, RKLNoOptions, TDRange::whole(), nullptr,
                                          RKLEnumerationNoOptions, block);
}

bool enumerateStringsMatchedByRegex(const QString& subject, const QString& regex, RKLRegexOptions options,
                                    TDRange range, TDError* error,
                                    RKLRegexEnumerationOptions enumerationOptions,
                                    const RKLEnumerationBlock& block) {
    // ran is false on misuse, a pattern that does not compile, or a matcher error.
    return rkl_performEnumerationUsingBlock(RKLBlockEnumerationMatchOp, false,
                                            "enumerateStringsMatchedByRegex", subject, regex, options, range,
                                            error, enumerationOptions, &block, nullptr)
        .ran;
}

bool enumerateStringsSeparatedByRegex(const QString& subject, const QString& regex,
                                      const RKLEnumerationBlock& block) {
    return enumerateStringsSeparatedByRegex(subject, regex, RKLNoOptions, TDRange::whole(), nullptr,
                                            RKLEnumerationNoOptions, block);
}

bool enumerateStringsSeparatedByRegex(const QString& subject, const QString& regex, RKLRegexOptions options,
                                      TDRange range, TDError* error,
                                      RKLRegexEnumerationOptions enumerationOptions,
                                      const RKLEnumerationBlock& block) {
    return rkl_performEnumerationUsingBlock(RKLBlockEnumerationMatchOp, true,
                                            "enumerateStringsSeparatedByRegex", subject, regex, options,
                                            range, error, enumerationOptions, &block, nullptr)
        .ran;
}

QString stringByReplacingOccurrencesOfRegex(const QString& subject, const QString& regex,
                                            const RKLReplacementBlock& block) {
    return stringByReplacingOccurrencesOfRegex(subject, regex, RKLNoOptions, TDRange::whole(), nullptr,
                                               RKLEnumerationNoOptions, block);
}

QString stringByReplacingOccurrencesOfRegex(const QString& subject, const QString& regex,
                                            RKLRegexOptions options, TDRange range, TDError* error,
                                            RKLRegexEnumerationOptions enumerationOptions,
                                            const RKLReplacementBlock& block) {
    // This is the null string on any failure.
    return rkl_performEnumerationUsingBlock(RKLBlockEnumerationReplaceOp, false,
                                            "stringByReplacingOccurrencesOfRegex", subject, regex, options,
                                            range, error, enumerationOptions, nullptr, &block)
        .replaced;
}

qsizetype replaceOccurrencesOfRegex(QString& subject, const QString& regex,
                                    const RKLReplacementBlock& block) {
    return replaceOccurrencesOfRegex(subject, regex, RKLNoOptions, TDRange::whole(), nullptr,
                                     RKLEnumerationNoOptions, block);
}

qsizetype replaceOccurrencesOfRegex(QString& subject, const QString& regex, RKLRegexOptions options,
                                    TDRange range, TDError* error,
                                    RKLRegexEnumerationOptions enumerationOptions,
                                    const RKLReplacementBlock& block) {
    const EnumerationRun run = rkl_performEnumerationUsingBlock(
        RKLBlockEnumerationReplaceOp, false, "replaceOccurrencesOfRegex", subject, regex, options, range,
        error, enumerationOptions, nullptr, &block);
    // The subject is left untouched on any failure.
    if (!run.ran) return -1;
    // When nothing was replaced, neither the subject nor the cache is touched.
    if (run.replacements > 0) {
        // The cache may hold the old characters as set text; the next operation sets the new ones.
        regex_cache::flushCachedRegexData(subject);
        // run.range is the resolved range, so TDRangeToEnd has already become a real length here.
        subject.replace(run.range.location, run.range.length, run.replaced);
    }
    // A match whose callback set stop is counted, because the increment follows the call.
    return run.replacements;
}
