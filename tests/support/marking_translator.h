#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

namespace testsupport {

// Installed while it lives: the given words of the program's string table read "«word»", so a test sees
// which texts a person reads went through the translation helper and which bypassed it. Only those words:
// the others (the date words a parser reads, say) stay as they are.
class MarkingTranslator final : public QTranslator {
public:
    explicit MarkingTranslator(QStringList words) : m_words(std::move(words)) {
        QCoreApplication::installTranslator(this);
    }
    ~MarkingTranslator() override { QCoreApplication::removeTranslator(this); }
    MarkingTranslator(const MarkingTranslator&) = delete;
    MarkingTranslator& operator=(const MarkingTranslator&) = delete;

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        const QString word = QString::fromUtf8(sourceText);
        if (qstrcmp(context, "Localizable") != 0 || !m_words.contains(word)) return {};
        return marked(word);
    }

    static QString marked(const QString& text) { return QStringLiteral("«%1»").arg(text); }

private:
    QStringList m_words;
};

}  // namespace testsupport
