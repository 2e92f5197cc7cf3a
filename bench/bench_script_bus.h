#pragma once

#include "auxiliary/scripting_host.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>

class TDLibrary;

// A scripting host for reads: only the library is asked for.
class BenchReadingHost final : public TDScriptingHost {
public:
    explicit BenchReadingHost(TDLibrary* library) : m_library(library) {}
    TDLibrary* library() const override { return m_library; }
    void revealObject(TDLibraryObject*) override {}
    QList<TDTask*> selectedTasks() const override { return {}; }
    void setSelectedTasks(const QList<TDTask*>&) override {}
    TDGroup* selectedGroup() const override { return nullptr; }
    bool selectGroup(TDGroup*) override { return false; }
    TDLibrarySaveOutcome save() override { return TDLibrarySaveOutcome::Saved; }
    TDTimerController* timerController() override { return nullptr; }

private:
    TDLibrary* m_library;
};

// A session bus of the benchmark's own, with a connection for Ordello's side and one for a script's;
// no address when the bus could not be started.
class BenchScriptBus {
public:
    BenchScriptBus();
    ~BenchScriptBus();
    BenchScriptBus(const BenchScriptBus&) = delete;
    BenchScriptBus& operator=(const BenchScriptBus&) = delete;

    QString address() const { return m_address; }
    QDBusConnection ordelloConnection() const;
    QDBusConnection scriptConnection() const;

private:
    QProcess m_daemon;
    QString m_address;
};

// A script's call of the group's TaskProperties for the properties, waited for with the event loop
// running; the reply (an error message when the call failed).
QDBusMessage benchCallTaskProperties(QDBusConnection& script, const QString& groupUID,
                                     const QStringList& properties);
