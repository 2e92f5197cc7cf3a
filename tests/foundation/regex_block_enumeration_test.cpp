/*
 * Tests the block-style regex functions: enumerating matches, enumerating split pieces, building a
 * replaced copy and replacing in place. Each row of a Case table goes to runCase, which calls the
 * function its Kind picks. runCase logs each callback call as one line of text through
 * describeCall and reduces the return value to a single string, so every row is checked the same
 * way. The callback can set stop at a chosen call, and it answers each match with its text in
 * angle brackets, so replaced output shows where each answer went. The later tests check that a
 * callback may call the regex functions itself, that reusable strings point into the subject, and
 * that a timeout ends enumeration with an error.
 */
#include "foundation/regex_block_enumeration.h"
#include "tests/support/test_environment.h"

#include <vector>

namespace {

// Picks which of the four entry points runCase calls for a row.
enum class Kind { Matched, Separated, Replaced, ReplacedInPlace };

// Short names for the enumeration options so table rows stay short; rows also combine them, or
// pass values outside them, to check what each function refuses.
constexpr RKLRegexEnumerationOptions kNoStrings = RKLEnumerationCapturedStringsNotRequired;
constexpr RKLRegexEnumerationOptions kReleases = RKLEnumerationReleasesReplacementString;
constexpr RKLRegexEnumerationOptions kReusable = RKLEnumerationReusableCapturedStrings;

// Rows are written positionally and stop at the last field they need, so the field order here is
// part of every row; later fields keep these defaults.
struct Case {
    const char* name;
    Kind kind;
    const char16_t* subject;
    const char16_t* regex;
    RKLRegexEnumerationOptions options = RKLEnumerationNoOptions;
    // Compared with the call count just after the call is logged, so 2 sets stop during the second
    // call.
    int stopAtCall = 0;              // 0: never
    std::vector<const char*> calls;  // per call: the captured strings, or the ranges when none are passed
    // Matched, Separated: "ran" or "not run"; Replaced: the new string or "<null>"; in place: the
    // count, then the subject.
    const char16_t* result = u"ran";
    // Empty means no error expected; the check compares against an empty string whenever the error
    // has no description.
    const char* errorDomain = "";
    // Rows pass {location, length}; for example, {3, 4} over "a1 b22 c333" covers "b22 ", so only
    // "22" matches "\\d+".
    TDRange range = TDRange::whole();
};

// Index 0 is the whole match and the rest are groups; with no strings, ranges {0,2} and {0,1} read
// "0+2|0+1".
QString describeCall(int count, const QString* strings, const TDRange* ranges) {
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(strings ? strings[i]
                             : QStringLiteral("%1+%2").arg(ranges[i].location).arg(ranges[i].length));
    return parts.join(QLatin1Char('|'));
}

// error is filled by the function under test through the pointer runCase passes.
struct Outcome {
    QStringList calls;
    QString result;
    TDError error;
};

Outcome runCase(const Case& c) {
    Outcome outcome;
    const QString subject = QString::fromUtf16(c.subject);
    const QString regex = QString::fromUtf16(c.regex);
    // Logs the call, sets stop when the count reaches stopAtCall, and answers "<match>"; without
    // strings it cuts the match from the unchanged subject using ranges[0]. Only the replacement
    // kinds use the answer.
    const auto record = [&](int count, const QString* strings, const TDRange* ranges, bool* stop) {
        outcome.calls.append(describeCall(count, strings, ranges));
        // A stopAtCall of 0 never matches, because the size is at least 1 after the append.
        if (outcome.calls.size() == c.stopAtCall) *stop = true;
        const QString matched = strings ? strings[0] : subject.mid(ranges[0].location, ranges[0].length);
        return QStringLiteral("<%1>").arg(matched);
    };
    const auto ran = [](bool yes) { return yes ? QStringLiteral("ran") : QStringLiteral("not run"); };
    switch (c.kind) {
        case Kind::Matched:
            outcome.result = ran(enumerateStringsMatchedByRegex(
                subject, regex, RKLNoOptions, c.range, &outcome.error, c.options,
                [&](int n, const QString* s, const TDRange* r, bool* stop) { record(n, s, r, stop); }));
            break;
        case Kind::Separated:
            outcome.result = ran(enumerateStringsSeparatedByRegex(
                subject, regex, RKLNoOptions, c.range, &outcome.error, c.options,
                [&](int n, const QString* s, const TDRange* r, bool* stop) { record(n, s, r, stop); }));
            break;
        case Kind::Replaced: {
            const QString replaced = stringByReplacingOccurrencesOfRegex(
                subject, regex, RKLNoOptions, c.range, &outcome.error, c.options, record);
            // A refused replacement returns a null string, and "<null>" keeps that apart from a
            // replacement that came out empty.
            outcome.result = replaced.isNull() ? QStringLiteral("<null>") : replaced;
            break;
        }
        case Kind::ReplacedInPlace: {
            // Edits a copy so that subject, which record reads ranges against, stays as it was.
            QString changed = subject;
            const qsizetype count = replaceOccurrencesOfRegex(changed, regex, RKLNoOptions, c.range,
                                                              &outcome.error, c.options, record);
            // The count comes first, then the text, e.g. "2 x<1>y<2>"; a refusal reads "-1 x1".
            outcome.result = QStringLiteral("%1 %2").arg(count).arg(changed);
            break;
        }
    }
    return outcome;
}

// Each row names its case in failure output; the rows cover calls, stops, ranges, and refused
// options for all four kinds.
TEST(RegexBlockEnumeration, CallbacksStopEarlyTakeTheOptionsAndRefuseWhatTheyCannotTake) {
    const QString invalidOptions = QStringLiteral("The RKLRegexEnumerationOptions argument is not valid.");
    const Case cases[] = {
        {"every match with its groups",
         Kind::Matched,
         u"a1 b22 c333",
         u"([a-z])(\\d+)",
         0,
         0,
         {"a1|a|1", "b22|b|22", "c333|c|333"}},
        {"a stop ends the matches",
         Kind::Matched,
         u"a1 b22 c333",
         u"([a-z])(\\d+)",
         0,
         2,
         {"a1|a|1", "b22|b|22"}},
        {"no match, no call", Kind::Matched, u"abc", u"\\d", 0, 0, {}},
        {"a range limits the matches",
         Kind::Matched,
         u"a1 b22 c333",
         u"\\d+",
         0,
         0,
         {"22"},
         u"ran",
         "",
         {3, 4}},
        {"ranges alone", Kind::Matched, u"a1 b22", u"([a-z])\\d+", kNoStrings, 0, {"0+2|0+1", "3+3|3+1"}},
        {"reusable strings read the same",
         Kind::Matched,
         u"a1 b22",
         u"([a-z])\\d+",
         kReusable,
         0,
         {"a1|a", "b22|b"}},
        {"a group that took no part is empty", Kind::Matched, u"ac", u"(a)(b)?(c)", 0, 0, {"ac|a||c"}},
        {"empty matches at every place", Kind::Matched, u"ab", u"x*", kNoStrings, 0, {"0+0", "1+0", "2+0"}},
        {"releasing is for replacements",
         Kind::Matched,
         u"a1",
         u"\\d",
         kReleases,
         0,
         {},
         u"not run",
         "NSInvalidArgumentException"},
        {"ranges alone or reusable strings, not both",
         Kind::Matched,
         u"a1",
         u"\\d",
         kNoStrings | kReusable,
         0,
         {},
         u"not run",
         "NSInvalidArgumentException"},
        {"an unknown option",
         Kind::Matched,
         u"a1",
         u"\\d",
         0x100,
         0,
         {},
         u"not run",
         "NSInvalidArgumentException"},
        {"a range beyond the subject",
         Kind::Matched,
         u"abc",
         u"b",
         0,
         0,
         {},
         u"not run",
         "NSRangeException",
         {1, 5}},
        {"a pattern that does not compile",
         Kind::Matched,
         u"abc",
         u"(",
         0,
         0,
         {},
         u"not run",
         "RKLICURegexErrorDomain"},

        {"pieces as the split gives them", Kind::Separated, u"a,,b,,", u",", 0, 0, {"a", "", "b"}},
        {"a separator's groups are pieces", Kind::Separated, u"a,b", u"(,)", 0, 0, {"a", ",", "b"}},
        {"a stop ends the pieces", Kind::Separated, u",a,,b,,", u",", 0, 2, {"", "a"}},
        {"only empty pieces give no call", Kind::Separated, u",,", u",", 0, 0, {}},
        {"no match gives the whole range", Kind::Separated, u"abc", u",", kNoStrings, 0, {"0+3"}},
        {"an empty subject gives no piece", Kind::Separated, u"", u",", 0, 0, {}},
        {"split refuses an unknown option",
         Kind::Separated,
         u"a,b",
         u",",
         0x1,
         0,
         {},
         u"not run",
         "NSInvalidArgumentException"},

        {"each match replaced by the answer",
         Kind::Replaced,
         u"a1b22",
         u"\\d+",
         0,
         0,
         {"1", "22"},
         u"a<1>b<22>"},
        {"a stop keeps the rest as it is", Kind::Replaced, u"a1b22c3", u"\\d+", 0, 1, {"1"}, u"a<1>b22c3"},
        {"releasing the answer is taken", Kind::Replaced, u"a1", u"\\d", kReleases, 0, {"1"}, u"a<1>"},
        {"ranges alone still replace", Kind::Replaced, u"a1", u"\\d", kNoStrings, 0, {"1+1"}, u"a<1>"},
        {"the range's text only", Kind::Replaced, u"1 2 3", u"\\d", 0, 0, {"2"}, u"<2> ", "", {2, 2}},
        {"no match copies the text", Kind::Replaced, u"abc", u"\\d", 0, 0, {}, u"abc"},
        {"a refused replacement is null",
         Kind::Replaced,
         u"a1",
         u"\\d",
         kNoStrings | kReusable,
         0,
         {},
         u"<null>",
         "NSInvalidArgumentException"},

        {"in place, counted", Kind::ReplacedInPlace, u"x1y2", u"\\d", 0, 0, {"1", "2"}, u"2 x<1>y<2>"},
        {"in place, stopped", Kind::ReplacedInPlace, u"x1y2", u"\\d", 0, 1, {"1"}, u"1 x<1>y2"},
        {"in place, within the range",
         Kind::ReplacedInPlace,
         u"1 2 3",
         u"\\d",
         0,
         0,
         {"2", "3"},
         u"2 1 <2> <3>",
         "",
         {1, 4}},
        {"in place, no match leaves it", Kind::ReplacedInPlace, u"xy", u"\\d", 0, 0, {}, u"0 xy"},
        {"in place, refused leaves it",
         Kind::ReplacedInPlace,
         u"x1",
         u"\\d",
         0x2000,
         0,
         {},
         u"-1 x1",
         "NSInvalidArgumentException"},
    };
    // Refused options are also written to stderr, so stderr is captured for the whole loop and
    // searched afterwards.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        const Outcome outcome = runCase(c);
        QStringList expectedCalls;
        for (const char* call : c.calls) expectedCalls.append(QString::fromLatin1(call));
        EXPECT_EQ(outcome.calls, expectedCalls) << c.name;
        EXPECT_EQ(outcome.result, QString::fromUtf16(c.result)) << c.name;
        // An error counts only when it carries a description; otherwise the domain is treated as
        // empty and must match a row that expects none.
        EXPECT_EQ(outcome.error.description.isEmpty() ? QString() : outcome.error.domain,
                  QString::fromLatin1(c.errorDomain))
            << c.name;
        // Every row that expects this domain is an option refusal, so each description must end
        // with the same sentence.
        if (outcome.error.domain == QLatin1String("NSInvalidArgumentException"))
            EXPECT_TRUE(outcome.error.description.endsWith(invalidOptions)) << c.name;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Only one logged copy is required, however many rows were refused.
    EXPECT_NE(log.find("The RKLRegexEnumerationOptions argument is not valid."), std::string::npos);
}

// Splits on "(;)", so the separators come through as pieces of their own.
TEST(RegexBlockEnumeration, TheCallbackRunsWithoutTheLockAndSeesOnlyItsCaptures) {
    // A callback that matches patterns itself would wait for ever on a lock held across it.
    QStringList words;
    EXPECT_TRUE(enumerateStringsSeparatedByRegex(
        QStringLiteral("one;two2;three"), QStringLiteral("(;)"),
        [&](int count, const QString* strings, const TDRange* ranges, bool*) {
            // A split piece arrives as one string, even though the pattern has a group.
            EXPECT_EQ(count, 1);
            EXPECT_EQ(ranges[1], TDRange::notFound());  // the group's slot is not the piece's
            // Calls isMatchedByRegex from inside the callback; it drops "two2" for its digit and
            // the ";" pieces, leaving "one" and "three".
            if (!isMatchedByRegex(strings[0], QStringLiteral("\\d")) && strings[0] != QLatin1String(";"))
                words.append(strings[0]);
        }));
    EXPECT_EQ(words, (QStringList{QStringLiteral("one"), QStringLiteral("three")}));

    // Reusable strings are the subject's own characters, not copies.
    const QString subject = QStringLiteral("alpha beta");
    // Holds one flag per match: whether that match's string shares storage with subject at the
    // match's location.
    QList<bool> inSubject;
    enumerateStringsMatchedByRegex(
        subject, QStringLiteral("\\w+"), RKLNoOptions, TDRange::whole(), nullptr, kReusable,
        [&](int, const QString* strings, const TDRange* ranges, bool*) {
            // Pointer equality holds only when the string's data is subject's own buffer offset by
            // the match location.
            inSubject.append(strings[0].constData() == subject.constData() + ranges[0].location);
        });
    EXPECT_EQ(inSubject, (QList<bool>{true, true}));
}

// Forty 'a' with no 'b' make "(a+)+b" backtrack without end, so the match must give up with a
// timeout before any callback runs.
TEST(RegexBlockEnumeration, RunawayBacktrackingEndsWithAnErrorAndReplacingInPlaceIsSeenAfresh) {
    TDError error;
    int calls = 0;
    EXPECT_FALSE(enumerateStringsMatchedByRegex(
        QString(40, QLatin1Char('a')), QStringLiteral("(a+)+b"), RKLNoOptions, TDRange::whole(), &error,
        RKLEnumerationNoOptions, [&](int, const QString*, const TDRange*, bool*) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(error.domain, RKLICURegexErrorDomain);
    EXPECT_EQ(error.userInfo.value(QStringLiteral("RKLICURegexErrorName")).toString(),
              QStringLiteral("U_REGEX_TIME_OUT"));

    // Matches subject before the in-place edit, so the query after the edit shows whether the old
    // text's results are reused.
    QString subject = QStringLiteral("n1 n2");
    EXPECT_EQ(componentsMatchedByRegex(subject, QStringLiteral("n\\d")).size(), 2);
    // The callback doubles each digit, and the return value counts the two replacements.
    EXPECT_EQ(replaceOccurrencesOfRegex(
                  subject, QStringLiteral("\\d"),
                  [](int, const QString* strings, const TDRange*, bool*) { return strings[0] + strings[0]; }),
              2);
    EXPECT_EQ(subject, QStringLiteral("n11 n22"));
    EXPECT_EQ(componentsMatchedByRegex(subject, QStringLiteral("n\\d+")),
              (QStringList{QStringLiteral("n11"), QStringLiteral("n22")}));
}

}  // namespace
