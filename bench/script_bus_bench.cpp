// A script reading a large list over the session bus: the titles and due dates of every task of the
// list in one TaskProperties call, on a private bus, answered by the scripting objects as Ordello
// serves them.
#include "auxiliary/gui/scripting_bus.h"
#include "bench/bench_script_bus.h"
#include "bench/bench_support.h"
#include "model/group.h"
#include "model/library.h"
#include "platform/desktop/bus/instance_service.h"
#include "store/library_manager.h"

#include <QDBusArgument>
#include <QDBusMetaType>

#include <benchmark/benchmark.h>

namespace {

void BM_ScriptListTasks(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BenchOpenLibrary library(count);
    BenchScriptBus bus;
    if (!library.isOpen() || bus.address().isEmpty()) {
        state.SkipWithError("could not open the library or start a bus");
        return;
    }
    TDLibrary* opened = library.manager().library();
    TDGroup* list = opened->groupTitled(QStringLiteral("Everything"));
    BenchReadingHost host(opened);
    platform::InstanceService service(bus.ordelloConnection());
    if (!list || service.claim({}) != platform::InstanceService::Claim::Owned) {
        state.SkipWithError("no list, or the bus name is taken");
        return;
    }
    TDScriptingBus scripting(host, service);
    QDBusConnection script = bus.scriptConnection();
    qsizetype read = 0;
    for (auto _ : state) {
        const QDBusMessage reply = benchCallTaskProperties(
            script, list->uid(), {QStringLiteral("Title"), QStringLiteral("DueDate")});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError("the call failed");
            return;
        }
        read = qdbus_cast<QMap<QString, QVariantMap>>(reply.arguments().constFirst()).size();
    }
    state.counters["tasks_read"] = double(read);
}
BENCHMARK(BM_ScriptListTasks)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
