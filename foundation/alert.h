#pragma once

#include "platform/base/error.h"

#include <QObject>
#include <QString>
#include <QStringList>

// User-info key of an error: a QObject* (not owned) whose view the user interface shows inside the alert.
inline const QString TDAccessoryViewController = QStringLiteral("TDAccessoryViewController");

// Ends a question that is up without an answer from the person: what it waited for has happened. Made
// and owned by whoever asks; the prompter listens while the question is up.
class TDAlertCloser final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void close() { Q_EMIT closeRequested(); }

Q_SIGNALS:
    void closeRequested();
};

// The alert that shows an error, before any window exists: the user interface turns it into a dialog.
struct TDAlert {
    QString messageText;      // the error's description
    QString informativeText;  // its recovery suggestion
    QStringList buttons;      // its recovery options, or "OK"; the first is the default
    QObject* accessoryViewController = nullptr;
    // Raised by what the program does on its own (a failure it met), not in answer to a key or click:
    // it takes no key of typing aimed elsewhere.
    bool raisedOnItsOwn = false;
    // Not owned; none: only the person ends it. A question it closes answers -1.
    TDAlertCloser* closer = nullptr;
};

TDAlert alertWithOrdelloError(const TDError& error);

// Asks the user a modal question. The user interface implements it with a dialog; tests script the answers.
class TDAlertPrompter {
public:
    virtual ~TDAlertPrompter() = default;
    // The index of the button chosen.
    virtual int runModal(const TDAlert& alert) = 0;
};

// Shows the error and, when it has a recovery attempter, lets it act on the option chosen. True when
// the attempter recovered.
bool presentError(const TDError& error, TDAlertPrompter& prompter);
