/*
 * Serves the scripting interface on the bus through three handlers built on ScriptObject: the
 * application object, the groups subtree and the tasks subtree. handleMessage is the shared entry
 * point. It declines introspection and peer calls, resolves the message path to a model object
 * through the subclass's target, sends Properties calls to p_properties and rejects foreign
 * interfaces. It passes everything else to the subclass's call, which matches a member name,
 * checks the exact argument signature with takes, runs the operation on TDScriptingObjects and
 * answers once. Introspection XML pairs the fixed method fragments below with each handler's
 * property list.
 */
#include "auxiliary/gui/scripting_bus_objects.h"

#include "auxiliary/gui/script_bus_values.h"
#include "auxiliary/script_errors.h"
#include "auxiliary/scripting_host.h"
#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "platform/desktop/bus/object_path_element.h"
#include "platform/objectstore/managed_object.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace scriptbus {

namespace {
// handleMessage returns false for these two interfaces, so they are not answered here.
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kPeer = QStringLiteral("org.freedesktop.DBus.Peer");

// The method fragments are pasted verbatim by interfaceXml. Their argument types must match the
// signatures the call methods check: this Move is "ao", "o", "i", which ApplicationObject::call
// checks as "aooi".
const char kApplicationMethods[] =
    "    <method name=\"Save\"/>\n"
    "    <method name=\"StopTiming\"/>\n"
    "    <method name=\"PauseOrResumeTiming\"/>\n"
    "    <method name=\"Move\">\n"
    "      <arg name=\"objects\" type=\"ao\" direction=\"in\"/>\n"
    "      <arg name=\"destination\" type=\"o\" direction=\"in\"/>\n"
    "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"Delete\">\n"
    "      <arg name=\"objects\" type=\"ao\" direction=\"in\"/>\n"
    "    </method>\n";

// MakeFolder and MakeList share the "si" check in GroupsObject::call. Move and Delete are served
// by callMoveOrDelete.
const char kGroupMethods[] =
    "    <method name=\"Subgroups\">\n"
    "      <arg name=\"groups\" type=\"ao\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Tasks\">\n"
    "      <arg name=\"tasks\" type=\"ao\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"TaskProperties\">\n"
    "      <arg name=\"names\" type=\"as\" direction=\"in\"/>\n"
    "      <arg name=\"tasks\" type=\"a{sa{sv}}\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"MakeFolder\">\n"
    "      <arg name=\"title\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"folder\" type=\"o\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"MakeList\">\n"
    "      <arg name=\"title\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"list\" type=\"o\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"MakeTask\">\n"
    "      <arg name=\"properties\" type=\"a{sv}\" direction=\"in\"/>\n"
    "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"task\" type=\"o\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Move\">\n"
    "      <arg name=\"parent\" type=\"o\" direction=\"in\"/>\n"
    "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"Delete\"/>\n";

// Move and Delete here are also served by callMoveOrDelete; the notes methods take start and
// length as "i" values.
const char kTaskMethods[] =
    "    <method name=\"Subtasks\">\n"
    "      <arg name=\"tasks\" type=\"ao\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"MakeTask\">\n"
    "      <arg name=\"properties\" type=\"a{sv}\" direction=\"in\"/>\n"
    "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"task\" type=\"o\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Move\">\n"
    "      <arg name=\"parent\" type=\"o\" direction=\"in\"/>\n"
    "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"Delete\"/>\n"
    "    <method name=\"BeginTiming\"/>\n"
    "    <method name=\"AddAttachment\">\n"
    "      <arg name=\"path\" type=\"s\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"ReplaceInNotes\">\n"
    "      <arg name=\"start\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"length\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"text\" type=\"s\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"NotesAttributes\">\n"
    "      <arg name=\"index\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"attributes\" type=\"a{sv}\" direction=\"out\"/>\n"
    "      <arg name=\"start\" type=\"i\" direction=\"out\"/>\n"
    "      <arg name=\"length\" type=\"i\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"SetNotesAttributes\">\n"
    "      <arg name=\"start\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"length\" type=\"i\" direction=\"in\"/>\n"
    "      <arg name=\"attributes\" type=\"a{sv}\" direction=\"in\"/>\n"
    "    </method>\n";

// Built once, on first use, as a function-local static. It holds one read-only "o" property for
// each special group name, then a writable "ao" Selection, a writable "o" SelectedGroup and a
// read-only "o" TimingTask. GetAll walks the properties in this order.
const QList<TDScriptingObjects::Property>& applicationProperties() {
    static const QList<TDScriptingObjects::Property> properties = [] {
        QList<TDScriptingObjects::Property> list;
        for (const QString& name : TDScriptingObjects::specialGroupNames())
            list.append({name, QStringLiteral("o"), false});
        list.append({QStringLiteral("Selection"), QStringLiteral("ao"), true});
        list.append({QStringLiteral("SelectedGroup"), QStringLiteral("o"), true});
        list.append({QStringLiteral("TimingTask"), QStringLiteral("o"), false});
        return list;
    }();
    return properties;
}

// The one element under the subtree's path, as a UID; nothing for the subtree's own path or deeper.
std::optional<QString> uidBelow(const QString& base, const QString& path) {
    // The '/' appended to base stops a sibling path such as "B2/x" from matching base "B".
    if (!path.startsWith(base + QLatin1Char('/'))) return std::nullopt;
    const QString element = path.mid(base.size() + 1);
    if (element.contains(QLatin1Char('/'))) return std::nullopt;
    return platform::nameFromObjectPathElement(element);
}

// qdbus_cast turns an a{sv} argument into a QVariantMap, demarshalling it when it is still a
// QDBusArgument.
QVariantMap mapArgument(const QVariant& argument) {
    return qdbus_cast<QVariantMap>(argument);
}

// A made object's path, or its error.
template <typename T>
void replyMade(const Result<T*>& made, const QDBusMessage& message, const QDBusConnection& connection) {
    // On success the reply's single out argument is the new object's path.
    if (!made)
        replyError(message, connection, made.error());
    else
        reply(message, connection, {QVariant::fromValue(pathOf(*made))});
}

// Success gives an empty reply; failure gives a named error from replyError.
void replyStatus(const Status& status, const QDBusMessage& message, const QDBusConnection& connection) {
    if (!status)
        replyError(message, connection, status.error());
    else
        reply(message, connection);
}

// Compares the message's whole signature exactly, so extra or missing arguments fail as well. On a
// mismatch this function sends the InvalidArgs error itself, so its callers only return true.
bool takes(const QDBusMessage& message, const QDBusConnection& connection, const char* signature) {
    if (message.signature() == QLatin1String(signature)) return true;
    replyInvalidArguments(message, connection, QString::fromLatin1(signature));
    return false;
}
}  // namespace

// --- Every object

bool ScriptObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // Returning false leaves these interfaces to be answered elsewhere.
    if (message.interface() == kIntrospectable || message.interface() == kPeer) return false;
    // The target is resolved before any interface check, so a path that names no object gets the
    // lookup error even on a Properties call. The application's target is a null object, which
    // then flows into p_properties and call.
    const Result<TDLibraryObject*> object = target(message.path());
    if (!object) {
        replyError(message, connection, object.error());
        return true;
    }
    // Properties calls are checked before the interface test, since they arrive on the standard
    // Properties interface rather than on m_interface.
    if (message.interface() == kPropertiesInterface) {
        p_properties(*object, message, connection);
        return true;
    }
    // An empty interface is accepted, and the member is then looked up in this object's own
    // interface.
    if (!message.interface().isEmpty() && message.interface() != m_interface) {
        connection.send(message.createErrorReply(
            QDBusError::UnknownInterface, QStringLiteral("No interface %1 here").arg(message.interface())));
        return true;
    }
    // call returns false only when no member matched.
    if (!call(*object, message, connection))
        connection.send(message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("No method %1 in %2").arg(message.member(), m_interface)));
    return true;
}

void ScriptObject::p_properties(TDLibraryObject* object, const QDBusMessage& message,
                                const QDBusConnection& connection) {
    const QString& member = message.member();
    const QVariantList arguments = message.arguments();
    const QString interface = arguments.isEmpty() ? QString() : arguments.constFirst().toString();
    // The expected signature depends on the member: Get takes "ss" and Set takes "ssv", while
    // GetAll and any other member take "s".
    const QString signature = member == QLatin1String("Get")   ? QStringLiteral("ss")
                              : member == QLatin1String("Set") ? QStringLiteral("ssv")
                                                               : QStringLiteral("s");
    if (message.signature() != signature) {
        replyInvalidArguments(message, connection, signature);
        return;
    }
    // An empty interface name is taken to mean this object's own interface.
    if (!interface.isEmpty() && interface != m_interface) {
        connection.send(message.createErrorReply(QDBusError::UnknownInterface,
                                                 QStringLiteral("No interface %1 here").arg(interface)));
        return;
    }
    if (member == QLatin1String("GetAll")) {
        // Properties whose read fails are left out rather than failing the whole reply, so the map
        // can hold fewer entries than properties().
        QVariantMap values;
        for (const TDScriptingObjects::Property& p : properties()) {
            const Result<QVariant> value = property(object, p.name);
            if (value) values.insert(p.name, busValue(*value, p.signature));
        }
        reply(message, connection, {values});
        return;
    }
    // For Get and Set, the second argument is the property name, matched exactly against
    // properties(). An unknown name is rejected before any read or write.
    const QString name = arguments.value(1).toString();
    const auto found =
        std::find_if(properties().cbegin(), properties().cend(),
                     [&name](const TDScriptingObjects::Property& p) { return p.name == name; });
    if (found == properties().cend()) {
        connection.send(message.createErrorReply(
            QDBusError::UnknownProperty, QStringLiteral("No property %1 in %2").arg(name, m_interface)));
        return;
    }
    // Get wraps the value in a QDBusVariant, since the Properties interface returns a variant.
    if (member == QLatin1String("Get")) {
        const Result<QVariant> value = property(object, name);
        if (!value)
            replyError(message, connection, value.error());
        else
            reply(message, connection,
                  {QVariant::fromValue(QDBusVariant(busValue(*value, found->signature)))});
        return;
    }
    if (member != QLatin1String("Set")) {
        connection.send(
            message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(member)));
        return;
    }
    // Read-only properties are refused before the incoming value is converted.
    if (!found->writable) {
        connection.send(message.createErrorReply(QDBusError::PropertyReadOnly,
                                                 QStringLiteral("%1 cannot be changed").arg(name)));
        return;
    }
    // modelValue turns an object path into its object, so setProperty receives the object for an
    // "o" property. An "ao" value stays in D-Bus form and is resolved in
    // ApplicationObject::setProperty.
    const Result<QVariant> value = modelValue(m_objects, arguments.value(2));
    if (!value) {
        replyError(message, connection, value.error());
        return;
    }
    replyStatus(setProperty(object, name, *value), message, connection);
}

// Shared by groups and tasks. Delete takes no arguments and removes only this object; Move takes a
// destination path and an index. It returns false only for other members, so handleMessage then
// reports UnknownMethod.
bool ScriptObject::callMoveOrDelete(TDLibraryObject* object, const QDBusMessage& message,
                                    const QDBusConnection& connection) {
    if (message.member() == QLatin1String("Delete")) {
        if (takes(message, connection, "")) replyStatus(m_objects.remove({object}), message, connection);
        return true;
    }
    if (message.member() != QLatin1String("Move")) return false;
    if (!takes(message, connection, "oi")) return true;
    // The "oi" check guarantees that the first argument is an object path.
    const Result<TDLibraryObject*> destination =
        objectAt(m_objects, qvariant_cast<QDBusObjectPath>(message.arguments().constFirst()).path());
    if (!destination) {
        replyError(message, connection, destination.error());
        return true;
    }
    replyStatus(m_objects.move({object}, *destination, message.arguments().value(1).toInt()), message,
                connection);
    return true;
}

// --- The application

ApplicationObject::ApplicationObject(TDScriptingObjects& objects)
    : ScriptObject(objects, kApplicationInterface) {
}

// The path is ignored, since the application has a single object.
QString ApplicationObject::introspect(const QString&) const {
    return interfaceXml(kApplicationInterface, applicationProperties(), kApplicationMethods);
}

// The application is not a library object: a null object stands for it, and every
// ApplicationObject method ignores its object argument.
Result<TDLibraryObject*> ApplicationObject::target(const QString&) const {
    return static_cast<TDLibraryObject*>(nullptr);
}

const QList<TDScriptingObjects::Property>& ApplicationObject::properties() const {
    return applicationProperties();
}

Result<QVariant> ApplicationObject::property(TDLibraryObject*, const QString& name) const {
    // Special group names are tried first. Only names from applicationProperties reach this
    // method, because p_properties rejects all others, so the final return serves TimingTask.
    if (TDScriptingObjects::specialGroupNames().contains(name)) {
        const Result<TDGroup*> group = m_objects.specialGroup(name);
        if (!group) return group.error();
        return platform::objectVariant(*group);
    }
    // Selection is turned into paths here, because busValue only rewrites "o".
    if (name == QLatin1String("Selection")) return QVariant::fromValue(pathsOf(m_objects.selection()));
    if (name == QLatin1String("SelectedGroup")) return platform::objectVariant(m_objects.selectedGroup());
    return platform::objectVariant(m_objects.timingTask());
}

Status ApplicationObject::setProperty(TDLibraryObject*, const QString& name, const QVariant& value) {
    // Only writable properties reach this method, so any name other than Selection is
    // SelectedGroup, whose value modelValue has already turned into an object.
    if (name == QLatin1String("Selection")) {
        const Result<QList<TDLibraryObject*>> selected = objectsAt(m_objects, value);
        if (!selected) return selected.error();
        return m_objects.setSelection(*selected);
    }
    return m_objects.setSelectedGroup(TDGroup::from(platform::managedObjectFromVariant(value)));
}

bool ApplicationObject::call(TDLibraryObject*, const QDBusMessage& message,
                             const QDBusConnection& connection) {
    const QString& member = message.member();
    // These three take no arguments. Only Save reports a status; the two timing calls always
    // answer with success.
    if (member == QLatin1String("Save") || member == QLatin1String("StopTiming") ||
        member == QLatin1String("PauseOrResumeTiming")) {
        if (!takes(message, connection, "")) return true;
        if (member == QLatin1String("Save")) {
            replyStatus(m_objects.save(), message, connection);
            return true;
        }
        if (member == QLatin1String("StopTiming"))
            m_objects.stopTiming();
        else
            m_objects.pauseOrResumeTiming();
        reply(message, connection);
        return true;
    }
    if (member == QLatin1String("Delete")) {
        if (!takes(message, connection, "ao")) return true;
        const Result<QList<TDLibraryObject*>> objects =
            objectsAt(m_objects, message.arguments().constFirst());
        replyStatus(objects ? m_objects.remove(*objects) : Status(objects.error()), message, connection);
        return true;
    }
    if (member == QLatin1String("Move")) {
        // Both lookups run before either result is checked, and an error in the object list is
        // reported ahead of a destination error.
        if (!takes(message, connection, "aooi")) return true;
        const QVariantList arguments = message.arguments();
        const Result<QList<TDLibraryObject*>> objects = objectsAt(m_objects, arguments.value(0));
        const Result<TDLibraryObject*> destination =
            objectAt(m_objects, qvariant_cast<QDBusObjectPath>(arguments.value(1)).path());
        if (!objects)
            replyError(message, connection, objects.error());
        else if (!destination)
            replyError(message, connection, destination.error());
        else
            replyStatus(m_objects.move(*objects, *destination, arguments.value(2).toInt()), message,
                        connection);
        return true;
    }
    // An unmatched member; handleMessage answers UnknownMethod.
    return false;
}

// --- Groups

GroupsObject::GroupsObject(TDScriptingObjects& objects) : ScriptObject(objects, kGroupInterface) {
}

QString GroupsObject::introspect(const QString& path) const {
    // Every path other than the subtree root gets the group interface.
    if (path != kGroupsPath)
        return interfaceXml(kGroupInterface, TDScriptingObjects::groupPropertyList(), kGroupMethods);
    // The groups as the subtree's nodes, so that a bus browser finds them.
    QString nodes;
    // At the root, the result holds only child node entries, one for each group not marked
    // deleted. It is empty when no library is open.
    if (TDLibrary* library = m_objects.host().library())
        for (const TDGroup* group : library->allGroups())
            if (!group->isDeleted())
                nodes +=
                    QStringLiteral("  <node name=\"%1\"/>\n").arg(platform::objectPathElement(group->uid()));
    return nodes;
}

Result<TDLibraryObject*> GroupsObject::target(const QString& path) const {
    // Only a path exactly one element below the groups root resolves; the root itself gives
    // TDUnknownObjectError.
    const std::optional<QString> uid = uidBelow(kGroupsPath, path);
    if (!uid) return TDUnknownObjectError();
    const Result<TDGroup*> group = m_objects.group(*uid);
    if (!group) return group.error();
    return static_cast<TDLibraryObject*>(*group);
}

const QList<TDScriptingObjects::Property>& GroupsObject::properties() const {
    return TDScriptingObjects::groupPropertyList();
}

Result<QVariant> GroupsObject::property(TDLibraryObject* object, const QString& name) const {
    // The object came from target on this subtree, so it is a group.
    return m_objects.groupProperty(TDGroup::from(object), name);
}

Status GroupsObject::setProperty(TDLibraryObject* object, const QString& name, const QVariant& value) {
    return m_objects.setGroupProperty(TDGroup::from(object), name, value);
}

bool GroupsObject::call(TDLibraryObject* object, const QDBusMessage& message,
                        const QDBusConnection& connection) {
    TDGroup* group = TDGroup::from(object);
    const QString& member = message.member();
    const QVariantList arguments = message.arguments();
    // Both members take no arguments and return an "ao" list of paths.
    if (member == QLatin1String("Subgroups") || member == QLatin1String("Tasks")) {
        if (!takes(message, connection, "")) return true;
        reply(message, connection,
              {QVariant::fromValue(member == QLatin1String("Tasks") ? pathsOf(m_objects.tasks(group))
                                                                    : pathsOf(m_objects.subgroups(group)))});
        return true;
    }
    if (member == QLatin1String("MakeFolder") || member == QLatin1String("MakeList")) {
        if (!takes(message, connection, "si")) return true;
        const QString kind =
            member == QLatin1String("MakeFolder") ? QStringLiteral("folder") : QStringLiteral("list");
        // The kind string chosen above and the caller's index go to makeGroup unchanged.
        replyMade(m_objects.makeGroup(group, kind, arguments.value(0).toString(), arguments.value(1).toInt()),
                  message, connection);
        return true;
    }
    if (member == QLatin1String("MakeTask")) {
        if (!takes(message, connection, "a{sv}i")) return true;
        replyMade(m_objects.makeTask(group, mapArgument(arguments.value(0)), arguments.value(1).toInt()),
                  message, connection);
        return true;
    }
    if (member == QLatin1String("TaskProperties")) {
        if (!takes(message, connection, "as")) return true;
        // The requested names go to taskProperties as given, and any failure there fails the whole
        // call.
        const QStringList names = arguments.value(0).toStringList();
        const Result<QMap<QString, QVariantMap>> read = m_objects.taskProperties(group, names);
        if (!read) {
            replyError(message, connection, read.error());
            return true;
        }
        QHash<QString, QString> signatures;
        // Maps each property name to its signature, so that busValue can turn "o" properties into
        // paths. A name missing from the list gets an empty signature and passes through
        // unchanged.
        for (const TDScriptingObjects::Property& p : TDScriptingObjects::taskPropertyList())
            signatures.insert(p.name, p.signature);
        // Written straight into the reply: a large list is not copied into a second map first.
        QDBusArgument tasks;
        // Builds the "a{sa{sv}}" reply as an outer map from task key to an inner map from property
        // name to variant. Each begin call must be closed by its matching end call, in nested
        // order.
        tasks.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QVariantMap>());
        for (auto task = read->cbegin(); task != read->cend(); ++task) {
            tasks.beginMapEntry();
            tasks << task.key();
            tasks.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
            for (auto value = task->cbegin(); value != task->cend(); ++value) {
                tasks.beginMapEntry();
                tasks << value.key() << QDBusVariant(busValue(value.value(), signatures.value(value.key())));
                tasks.endMapEntry();
            }
            tasks.endMap();
            tasks.endMapEntry();
        }
        tasks.endMap();
        reply(message, connection, {QVariant::fromValue(tasks)});
        return true;
    }
    // Move and Delete, or false for an unknown member.
    return callMoveOrDelete(object, message, connection);
}

// --- Tasks

TasksObject::TasksObject(TDScriptingObjects& objects) : ScriptObject(objects, kTaskInterface) {
}

QString TasksObject::introspect(const QString& path) const {
    // Tasks are many: a script finds them through their groups rather than by listing the subtree.
    if (path == kTasksPath) return {};
    // Any path other than the subtree root gets the task interface.
    return interfaceXml(kTaskInterface, TDScriptingObjects::taskPropertyList(), kTaskMethods);
}

Result<TDLibraryObject*> TasksObject::target(const QString& path) const {
    // As with groups, only a path exactly one element below the tasks root resolves.
    const std::optional<QString> uid = uidBelow(kTasksPath, path);
    if (!uid) return TDUnknownObjectError();
    const Result<TDTask*> task = m_objects.task(*uid);
    if (!task) return task.error();
    return static_cast<TDLibraryObject*>(*task);
}

const QList<TDScriptingObjects::Property>& TasksObject::properties() const {
    return TDScriptingObjects::taskPropertyList();
}

Result<QVariant> TasksObject::property(TDLibraryObject* object, const QString& name) const {
    return m_objects.taskProperty(TDTask::from(object), name);
}

Status TasksObject::setProperty(TDLibraryObject* object, const QString& name, const QVariant& value) {
    return m_objects.setTaskProperty(TDTask::from(object), name, value);
}

bool TasksObject::call(TDLibraryObject* object, const QDBusMessage& message,
                       const QDBusConnection& connection) {
    // The object came from target on the tasks subtree, so it is a task.
    TDTask* task = TDTask::from(object);
    const QString& member = message.member();
    const QVariantList arguments = message.arguments();
    if (member == QLatin1String("Subtasks")) {
        if (takes(message, connection, ""))
            reply(message, connection, {QVariant::fromValue(pathsOf(m_objects.subtasks(task)))});
        return true;
    }
    if (member == QLatin1String("MakeTask")) {
        if (takes(message, connection, "a{sv}i"))
            replyMade(m_objects.makeTask(task, mapArgument(arguments.value(0)), arguments.value(1).toInt()),
                      message, connection);
        return true;
    }
    if (member == QLatin1String("BeginTiming")) {
        if (takes(message, connection, "")) replyStatus(m_objects.beginTiming(task), message, connection);
        return true;
    }
    if (member == QLatin1String("AddAttachment")) {
        if (takes(message, connection, "s"))
            replyStatus(m_objects.addAttachment(task, arguments.value(0).toString()), message, connection);
        return true;
    }
    if (member == QLatin1String("ReplaceInNotes")) {
        if (takes(message, connection, "iis"))
            replyStatus(m_objects.replaceInNotes(task, arguments.value(0).toInt(), arguments.value(1).toInt(),
                                                 arguments.value(2).toString()),
                        message, connection);
        return true;
    }
    if (member == QLatin1String("NotesAttributes")) {
        if (!takes(message, connection, "i")) return true;
        const Result<TDScriptingObjects::NotesAttributes> read =
            m_objects.notesAttributes(task, arguments.value(0).toInt());
        if (!read)
            replyError(message, connection, read.error());
        else
            reply(message, connection, {read->attributes, int(read->start), int(read->length)});
        return true;
    }
    if (member == QLatin1String("SetNotesAttributes")) {
        // The attributes map is demarshalled from the third argument before it is applied to the
        // range from start to start plus length.
        if (takes(message, connection, "iia{sv}"))
            replyStatus(
                m_objects.setNotesAttributes(task, arguments.value(0).toInt(), arguments.value(1).toInt(),
                                             mapArgument(arguments.value(2))),
                message, connection);
        return true;
    }
    // Move and Delete, or false for an unknown member.
    return callMoveOrDelete(object, message, connection);
}

}  // namespace scriptbus
