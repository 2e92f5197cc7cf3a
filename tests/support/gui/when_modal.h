#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

namespace testsupport {

// Runs once the modal dialog of that type is up (from inside its event loop).
template <typename Dialog>
void whenModal(std::function<void(Dialog&)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start(10);
}

}  // namespace testsupport
