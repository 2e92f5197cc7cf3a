#pragma once

#include "foundation/range.h"
#include "foundation/regex_additions.h"

#include <QString>

#include <cstdint>
#include <functional>

struct URegularExpression;

// Regular-expression matches handed one at a time to a callback, which may stop the run. The callback
// runs without the cache's lock, on a private copy of the compiled expression and of the subject, so it
// may itself match patterns.
//
// The callback receives the capture count (the pattern's groups plus one for a match, 1 for a piece of
// a split), the captured strings (null with RKLEnumerationCapturedStringsNotRequired), the captured
// ranges (one slot per group plus one; the slots past the count, and a group that took no part, are
// notFound) and the stop flag. A replacement callback answers the text that takes the match's place.
//
// Misuse (a range beyond the subject, options the operation does not take) and a pattern that does not
// compile are answered as for the other operations: the empty result and an error, the callback never
// called.

enum RKLBlockEnumerationOp : int {
    RKLBlockEnumerationMatchOp = 1,
    RKLBlockEnumerationReplaceOp = 2,
};

using RKLRegexEnumerationOptions = uint32_t;
enum : RKLRegexEnumerationOptions {
    RKLEnumerationNoOptions = 0,
    // Only the ranges are wanted: no string is made for a capture.
    RKLEnumerationCapturedStringsNotRequired = 0x200,
    // The replacement callback's string is the enumeration's to let go once used. Strings here are values,
    // so nothing changes; taken only by the replacements.
    RKLEnumerationReleasesReplacementString = 0x400,
    // The captured strings point straight into the subject's characters, copying nothing: they are valid
    // only during the call, and a callback that keeps one keeps a deep copy (`QString(s.data(), s.size())`).
    // Not with RKLEnumerationCapturedStringsNotRequired.
    RKLEnumerationReusableCapturedStrings = 0x800,
};

using RKLEnumerationBlock = std::function<void(int captureCount, const QString* capturedStrings,
                                               const TDRange* capturedRanges, bool* stop)>;
using RKLReplacementBlock = std::function<QString(int captureCount, const QString* capturedStrings,
                                                  const TDRange* capturedRanges, bool* stop)>;

// Every match with its groups. True when the enumeration ran (also when nothing matched).
bool enumerateStringsMatchedByRegex(const QString& subject, const QString& regex,
                                    const RKLEnumerationBlock& block);
bool enumerateStringsMatchedByRegex(const QString& subject, const QString& regex, RKLRegexOptions options,
                                    TDRange range, TDError* error,
                                    RKLRegexEnumerationOptions enumerationOptions,
                                    const RKLEnumerationBlock& block);

// Every piece between matches, as componentsSeparatedByRegex gives them (the texts of the groups of a
// separating match come as pieces of their own; empty pieces at the end are not handed over).
bool enumerateStringsSeparatedByRegex(const QString& subject, const QString& regex,
                                      const RKLEnumerationBlock& block);
bool enumerateStringsSeparatedByRegex(const QString& subject, const QString& regex, RKLRegexOptions options,
                                      TDRange range, TDError* error,
                                      RKLRegexEnumerationOptions enumerationOptions,
                                      const RKLEnumerationBlock& block);

// The range's text with each match replaced by what the callback answers for it; a match whose call
// sets stop is replaced, the rest of the text stays as it is. A copy of the range's text when nothing
// matched; a null string on error.
QString stringByReplacingOccurrencesOfRegex(const QString& subject, const QString& regex,
                                            const RKLReplacementBlock& block);
QString stringByReplacingOccurrencesOfRegex(const QString& subject, const QString& regex,
                                            RKLRegexOptions options, TDRange range, TDError* error,
                                            RKLRegexEnumerationOptions enumerationOptions,
                                            const RKLReplacementBlock& block);

// The same in place: the subject's range is replaced when at least one match was. The number of matches
// replaced; -1 on error, the subject unchanged.
qsizetype replaceOccurrencesOfRegex(QString& subject, const QString& regex, const RKLReplacementBlock& block);
qsizetype replaceOccurrencesOfRegex(QString& subject, const QString& regex, RKLRegexOptions options,
                                    TDRange range, TDError* error,
                                    RKLRegexEnumerationOptions enumerationOptions,
                                    const RKLReplacementBlock& block);

// Runs one block enumeration: a clone of the cached expression (made under the cache's lock, which is
// then let go) set to a private copy of the subject's range.
class RKLBlockEnumerationHelper {
public:
    // Not ready (isReady() false) when the pattern does not compile; the error says why.
    RKLBlockEnumerationHelper(const QString& subject, TDRange range, const QString& regex,
                              RKLRegexOptions options, RKLRegexEnumerationOptions enumerationOptions,
                              TDError* error);
    ~RKLBlockEnumerationHelper();
    RKLBlockEnumerationHelper(const RKLBlockEnumerationHelper&) = delete;
    RKLBlockEnumerationHelper& operator=(const RKLBlockEnumerationHelper&) = delete;

    bool isReady() const { return m_regex != nullptr; }
    // Hands every match, or with `split` every piece between matches, to the block until it stops.
    // False on an error of the matcher (its error given).
    bool enumerate(bool split, const RKLEnumerationBlock& block);

private:
    bool hand(const TDRange* ranges, int count, const RKLEnumerationBlock& block);
    bool failed(int status);

    URegularExpression* m_regex = nullptr;
    QString m_subject;  // shares the caller's characters, kept alive and unchanged while this runs
    TDRange m_range;
    QString m_pattern;
    RKLRegexOptions m_options;
    RKLRegexEnumerationOptions m_enumerationOptions;
    TDError* m_error;
    int m_groupCount = 0;
    QList<TDRange> m_capturedRanges;
    QList<QString> m_capturedStrings;
};
