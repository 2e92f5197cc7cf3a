/*
 * Checks that TDPropertyListValueTransformer writes every value as a byte array and reads it back
 * as the same variant. This holds even for map entries that compare equal but differ in type and
 * are written one after another through the same transformer.
 */
#include "model/property_list_value_transformer.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The transformer keeps the last value it wrote at hand: values that compare equal as variants but
// are written apart must still come back as themselves.
TEST(PropertyListValueTransformerTest, ValuesWrittenInARowComeBackAsThemselves) {
    const TDPropertyListValueTransformer transformer;
    const QList<QVariant> values{
        QVariantMap{{QStringLiteral("downloadTasks"), true}},
        QVariantMap{{QStringLiteral("downloadTasks"), true}},
        QVariantMap{{QStringLiteral("downloadTasks"), 1}},
        QVariantMap{{QStringLiteral("downloadTasks"), 1.0}},
        QVariantMap{{QStringLiteral("downloadTasks"), 0.0}},
        QVariantMap{{QStringLiteral("downloadTasks"), -0.0}},
        QVariantMap{{QStringLiteral("downloadTasks"), QVariantList{true, QStringLiteral("a")}}},
        QVariantMap{{QStringLiteral("downloadTasks"), QVariantList{1, QStringLiteral("a")}}},
        QVariantMap{{QStringLiteral("other"), true}},
        QVariant(QStringLiteral("token")),
    };
    for (const QVariant& value : values) {
        const QVariant data = transformer.transformedValue(value);
        // An ASSERT ends the whole test at the first value that is not written as bytes, because
        // the reading-back checks would mean nothing after that.
        ASSERT_EQ(data.metaType().id(), QMetaType::QByteArray) << value.toString().toStdString();
        const QVariant read = transformer.reverseTransformedValue(data);
        EXPECT_EQ(read.metaType(), value.metaType());
        if (value.metaType().id() == QMetaType::QVariantMap) {
            const QVariant written = value.toMap().first();
            const QVariant back = read.toMap().value(value.toMap().firstKey());
            // QVariant(true) and QVariant(1) compare equal, so the final EXPECT_EQ alone would
            // pass if a bool came back as a number; the type ids are compared here instead.
            EXPECT_EQ(back.metaType().id() == QMetaType::Bool, written.metaType().id() == QMetaType::Bool)
                << "bool and number kept apart";
            // 0.0 and -0.0 also compare equal, so only signbit shows whether the minus sign
            // survived.
            if (written.metaType().id() == QMetaType::Double)
                EXPECT_EQ(std::signbit(back.toDouble()), std::signbit(written.toDouble()));
        }
        EXPECT_EQ(read, value);
    }
}

}  // namespace
