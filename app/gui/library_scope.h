#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <type_traits>
#include <utility>

// What lives as long as one open library: the windows and controllers that work with its objects. The
// composition root makes one for each library and ends it when the library is about to be replaced, so
// whatever is made in it goes with the library instead of keeping pointers into a freed one.
class TDLibraryScope final : public QObject {
    Q_OBJECT
public:
    explicit TDLibraryScope(QObject* parent = nullptr);
    // Deletes the windows made in it that are still there, then the controllers.
    ~TDLibraryScope() override;

    // Makes a window (owned here, closed when the scope ends) or a controller (a child of the scope).
    template <class T, class... Args>
    T& make(Args&&... args) {
        auto* made = new T(std::forward<Args>(args)...);
        if constexpr (std::is_base_of_v<QWidget, T>)
            m_windows.append(made);
        else
            made->setParent(this);
        return *made;
    }
    // Takes a window made elsewhere, which then goes with the scope as one made in it does.
    template <class W>
    W& adopt(std::unique_ptr<W> window) {
        m_windows.append(window.get());
        return *window.release();
    }
    // Closes the windows made in it and tells the controllers (ending). Its owner deletes it later, once
    // control is back in the event loop: the end may come from inside a question one of its windows asks.
    void end();

Q_SIGNALS:
    // The library is about to go: a controller made in the scope hides what it shows.
    void ending();

private:
    QList<QPointer<QWidget>> m_windows;
};
