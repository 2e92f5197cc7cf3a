/*
 * Keeps a tree of Node objects that mirrors the groups below the mode's root group and serves it
 * as a one-column item model. p_rebuild builds the whole tree through p_makeNode, which lists each
 * node in m_nodesByGroup and, for folders, watches the node's ordered collection so later changes
 * run p_synchronize or p_memberChanged on that node alone. p_synchronize turns the difference
 * between shown and wanted children into remove, move and insert row signals. Expansion,
 * highlighting and the count setting sit beside the tree and only emit dataChanged; renames go to
 * the group, drops to the drop target.
 */
#include "app/source_list_model.h"

#include "controls/group_image_name.h"
#include "controls/outline_item_roles.h"
#include "foundation/localized_string.h"
#include "model/collection_difference.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "platform/base/clock.h"
#include "platform/undo/undo_manager.h"

#include <algorithm>
#include <functional>

namespace {

// Far more than any library's groups under one folder: a difference is always shown step by step.
constexpr qsizetype kDifferenceWorkLimit = 1 << 30;

// The difference works on managed objects, so the group lists are copied into lists of the base
// type, same order.
QList<platform::ManagedObject*> asObjects(const QList<TDGroup*>& groups) {
    return QList<platform::ManagedObject*>(groups.begin(), groups.end());
}

}  // namespace

// One row of the tree; the root node has no row of its own and stands for the invalid index. Each
// node owns its children, and a child's row always equals its position in the parent's children
// once renumber has run.
struct TDSourceListModel::Node {
    TDGroup* group = nullptr;
    Node* parent = nullptr;
    // Kept in step by renumber after every change to the parent's children, since createIndex
    // takes it as the row.
    int row = 0;
    bool expanded = false;
    std::vector<std::unique_ptr<Node>> children;
    // The folder's subgroups as shown: the group's own collection, or in tags mode a sorted copy.
    TDOrderedCollection* collection = nullptr;
    std::unique_ptr<TDOrderedCollection> sortedCopy;
    QList<QMetaObject::Connection> connections;
    QHash<const TDGroup*, Node*>* nodesByGroup = nullptr;  // the model's, which this node is listed in

    // Cuts the collection's signals first, so no lambda holding this node runs after it is gone.
    // The hash entry is erased only while it still points at this node: a group made a node again
    // may already be listed under its newer node.
    ~Node() {
        for (const QMetaObject::Connection& connection : std::as_const(connections))
            QObject::disconnect(connection);
        if (nodesByGroup) {
            const auto listed = nodesByGroup->constFind(group);
            if (listed != nodesByGroup->cend() && *listed == this) nodesByGroup->erase(listed);
        }
    }
    // Rows before from keep their numbers; a removal or insertion at row 3 renumbers only rows 3
    // and on.
    void renumber(size_t from = 0) {
        for (size_t i = from; i < children.size(); ++i) children[i]->row = int(i);
    }
    QList<TDGroup*> childGroups() const {
        QList<TDGroup*> groups;
        groups.reserve(qsizetype(children.size()));
        for (const auto& child : children) groups.append(child->group);
        return groups;
    }
};

TDSourceListModel::TDSourceListModel(QObject* parent) : QAbstractItemModel(parent) {
}

// Node connections go with the nodes; the archive's three are held by the model, so they are cut
// here.
TDSourceListModel::~TDSourceListModel() {
    disconnect(m_archiveInserted);
    disconnect(m_archiveRemoved);
    disconnect(m_archiveReset);
}

void TDSourceListModel::setLibrary(TDLibrary* library) {
    // The same library is rebuilt only when no tree stands, so a first call with nullptr still
    // resets the model.
    if (library == m_library && m_root) return;
    m_library = library;
    // The highlighted groups belong to the previous library and would name groups with no rows.
    m_highlightedGroups.clear();
    m_highlightedSet.clear();
    p_rebuild();
}

void TDSourceListModel::setMode(Mode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    p_rebuild();
}

TDGroup* TDSourceListModel::rootGroup() const {
    if (!m_library) return nullptr;
    return m_mode == TagsMode ? m_library->tagsGroup() : m_library->rootGroup();
}

// Dropping m_root destroys every node, and each leaves m_nodesByGroup on its way, so the hash is
// empty before the new tree fills it. All of this sits inside the reset so views never see the
// half-built tree.
void TDSourceListModel::p_rebuild() {
    beginResetModel();
    disconnect(m_archiveInserted);
    disconnect(m_archiveRemoved);
    disconnect(m_archiveReset);
    m_root.reset();
    if (TDGroup* root = rootGroup()) {
        m_root = p_makeNode(root, nullptr);
        if (m_mode == FoldersMode) {
            // The root's own collection does not change when the archive gains or loses its only
            // subgroup, yet p_desiredChildren hides the empty archive, so the root must be
            // synchronized on the archive's own changes.
            if (TDGroup* archive = m_library->archiveGroup()) {
                // The archive's first list brings its section in, its last one takes it away.
                TDOrderedCollection* archived = archive->orderedSubgroups();
                Node* root = m_root.get();
                const auto synchronizeRoot = [this, root] { p_synchronize(root); };
                m_archiveInserted =
                    connect(archived, &TDOrderedCollection::objectsInserted, this, synchronizeRoot);
                m_archiveRemoved =
                    connect(archived, &TDOrderedCollection::objectsRemoved, this, synchronizeRoot);
                m_archiveReset = connect(archived, &TDOrderedCollection::wasReset, this, synchronizeRoot);
            }
        }
    }
    endResetModel();
}

// The node is listed before its children are made, so a group met twice ends listed under the
// later node.
std::unique_ptr<TDSourceListModel::Node> TDSourceListModel::p_makeNode(TDGroup* group, Node* parent) {
    auto node = std::make_unique<Node>();
    node->group = group;
    node->parent = parent;
    node->nodesByGroup = &m_nodesByGroup;
    m_nodesByGroup.insert(group, node.get());
    // Only folders hold groups; lists, tags and smart folders never have rows below them.
    if (!group->isFolder()) return node;
    p_watch(node.get());
    const QList<TDGroup*> children = p_desiredChildren(node.get());
    node->children.reserve(size_t(children.size()));
    for (TDGroup* child : children) node->children.push_back(p_makeNode(child, node.get()));
    node->renumber();
    return node;
}

// In tags mode the node watches a copy of the subgroups sorted case-insensitively by
// localizedTitle, so the rows keep title order as tags are added or renamed; in folders mode it
// watches the group's own stored order. The lambdas hold the raw node pointer, which stays valid
// because the node cuts these connections when it goes.
void TDSourceListModel::p_watch(Node* node) {
    TDOrderedCollection* own = node->group->orderedSubgroups();
    if (m_mode == TagsMode) {
        node->sortedCopy = own->copy();
        node->sortedCopy->setSortDescriptors({platform::SortDescriptor(
            QStringLiteral("localizedTitle"), true, platform::SortDescriptor::Comparison::CaseInsensitive)});
        node->collection = node->sortedCopy.get();
    } else {
        node->collection = own;
    }
    TDOrderedCollection* collection = node->collection;
    const auto synchronize = [this, node] { p_synchronize(node); };
    node->connections = {
        connect(collection, &TDOrderedCollection::objectsInserted, this, synchronize),
        connect(collection, &TDOrderedCollection::objectsRemoved, this, synchronize),
        connect(collection, &TDOrderedCollection::objectsMoved, this, synchronize),
        connect(collection, &TDOrderedCollection::wasReset, this, synchronize),
        connect(collection, &TDOrderedCollection::memberChanged, this,
                [this, node](qsizetype index) { p_memberChanged(node, index); }),
    };
}

// Filtering applies only to the top rows in folders mode; deeper folders and tags mode show their
// collection as it is. For example, a root holding Inbox, Tags and an empty Archive yields just
// Inbox.
QList<TDGroup*> TDSourceListModel::p_desiredChildren(const Node* node) const {
    QList<TDGroup*> groups = node->collection->objectsAs<TDGroup>();
    if (m_mode != FoldersMode || node->parent) return groups;
    // The tags have their own mode; the archive shows once it holds something.
    TDGroup* tags = m_library->tagsGroup();
    TDGroup* archive = m_library->archiveGroup();
    groups.removeIf([tags, archive](TDGroup* group) {
        return group == tags || (group == archive && group->orderedSubgroups()->count() == 0);
    });
    return groups;
}

// Brings the node's rows in line with what its collection publishes now, one row signal per step.
void TDSourceListModel::p_synchronize(Node* node) {
    // The shown side is read from the nodes, not the collection, so it is exactly what the view
    // was last told.
    const QList<platform::ManagedObject*> from = asObjects(node->childGroups());
    const QList<platform::ManagedObject*> to = asObjects(p_desiredChildren(node));
    // Nothing to tell the view when a change left the wanted children as they were, such as a
    // change to the hidden tags group.
    if (from == to) return;
    const QModelIndex parent = p_indexOfNode(node);
    const std::optional<QList<TDCollectionStep>> steps =
        TDCollectionDifference(from, to, kDifferenceWorkLimit);
    QList<platform::ManagedObject*> current = from;
    auto& children = node->children;
    for (const TDCollectionStep& step : steps.value_or(QList<TDCollectionStep>())) {
        const int first = int(step.first);
        const int last = int(step.last);
        switch (step.kind) {
            case TDCollectionStep::Remove:
                beginRemoveRows(parent, first, last);
                children.erase(children.begin() + first, children.begin() + last + 1);
                node->renumber(size_t(first));
                endRemoveRows();
                break;
            case TDCollectionStep::Move: {
                const int destination = int(step.destination);
                beginMoveRows(parent, first, last, parent, destination);
                std::vector<std::unique_ptr<Node>> moving;
                for (int i = first; i <= last; ++i) moving.push_back(std::move(children[size_t(i)]));
                children.erase(children.begin() + first, children.begin() + last + 1);
                // beginMoveRows counts destination in rows before the move; after erasing, rows
                // past the moved block slide down by its size. Moving rows 1 and 2 to destination
                // 5 inserts at 5 - 2 = 3, so they end at rows 3 and 4, before the old row 5.
                const int insertAt = destination > last ? destination - (last - first + 1) : destination;
                children.insert(children.begin() + insertAt, std::make_move_iterator(moving.begin()),
                                std::make_move_iterator(moving.end()));
                node->renumber();
                endMoveRows();
                break;
            }
            case TDCollectionStep::Insert: {
                beginInsertRows(parent, first, last);
                std::vector<std::unique_ptr<Node>> added;
                for (int i = first; i <= last; ++i)
                    added.push_back(p_makeNode(static_cast<TDGroup*>(to.at(i)), node));
                children.insert(children.begin() + first, std::make_move_iterator(added.begin()),
                                std::make_move_iterator(added.end()));
                node->renumber(size_t(first));
                endInsertRows();
                break;
            }
        }
        TDApplyCollectionStep(current, step, to);
    }
}

// The collection reports a position in its published list; the matching child is found by group,
// and only its row is repainted. An index outside that list does nothing.
void TDSourceListModel::p_memberChanged(Node* node, qsizetype index) {
    const QList<platform::ManagedObject*> published = node->collection->publishedObjects();
    if (index < 0 || index >= published.size()) return;
    const auto* group = static_cast<const TDGroup*>(published.at(index));
    for (const auto& child : node->children) {
        if (child->group != group) continue;
        const QModelIndex changed = createIndex(child->row, 0, child.get());
        Q_EMIT dataChanged(changed, changed);
        return;
    }
}

// --- Looking up

TDSourceListModel::Node* TDSourceListModel::p_node(const QModelIndex& index) const {
    // Every valid index made here carries its Node as internal pointer; the invalid index is the
    // root.
    if (!index.isValid()) return m_root.get();
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex TDSourceListModel::p_indexOfNode(const Node* node) const {
    // The root and a missing node both map to the invalid index, which views read as the top
    // level.
    if (!node || node == m_root.get()) return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

TDGroup* TDSourceListModel::groupForIndex(const QModelIndex& index) const {
    // An index from another model would carry some other internal pointer, so it is refused before
    // being cast.
    if (!index.isValid() || index.model() != this) return nullptr;
    return p_node(index)->group;
}

// The hash entry is used only if walking up from it meets, level by level, the group's own parents
// and ends at the root node with the root group. A group moved to another folder whose node is not
// yet rebuilt fails this and falls to the walk down.
const TDSourceListModel::Node* TDSourceListModel::p_nodeForGroup(const TDGroup* group) const {
    if (!group || !m_root) return nullptr;
    // A typed abbreviation looks up thousands of lists: by group first, trusted while the node stands
    // where the group's parents say.
    if (const Node* listed = m_nodesByGroup.value(group)) {
        const Node* node = listed;
        const TDGroup* g = group;
        while (node->parent && node->group == g) {
            node = node->parent;
            g = g->parentGroup();
        }
        if (node == m_root.get() && g == m_root->group) return listed;
    }
    // Down the chain of parents from the root: one look-up per level.
    QList<const TDGroup*> chain;
    // For a group two levels down, the chain is its folder then itself. A group outside the root's
    // tree walks up to null and leaves a chain whose first link is not a child of the root group,
    // and the root group itself leaves an empty chain; both give nullptr.
    for (const TDGroup* g = group; g && g != m_root->group; g = g->parentGroup()) chain.prepend(g);
    if (chain.isEmpty() || chain.first()->parentGroup() != m_root->group) return nullptr;
    const Node* node = m_root.get();
    for (const TDGroup* link : std::as_const(chain)) {
        const auto found = std::find_if(node->children.begin(), node->children.end(),
                                        [link](const auto& child) { return child->group == link; });
        if (found == node->children.end()) return nullptr;
        node = found->get();
    }
    return node;
}

QModelIndex TDSourceListModel::indexForGroup(const TDGroup* group) const {
    return p_indexOfNode(p_nodeForGroup(group));
}

bool TDSourceListModel::isSectionHeader(const TDGroup* group) const {
    if (!group || !m_library) return false;
    // Tested against the library's root group even in tags mode, where tag bundles are what make
    // headers.
    return group->parentGroup() == m_library->rootGroup() || group->isTagBundle();
}

bool TDSourceListModel::canSelectGroup(const TDGroup* group) const {
    return group && !group->isDeleted() && !isSectionHeader(group);
}

// --- Expansion

bool TDSourceListModel::isExpanded(const QModelIndex& index) const {
    return index.isValid() && p_node(index)->expanded;
}

// ItemCountRole changes with it because an open folder hides its count; expansionChanged lets the
// view open or close the row to match.
void TDSourceListModel::setExpanded(const QModelIndex& index, bool expanded) {
    if (!index.isValid() || index.model() != this) return;
    Node* node = p_node(index);
    if (node->expanded == expanded) return;
    node->expanded = expanded;
    const QModelIndex row = index.siblingAtColumn(0);
    Q_EMIT expansionChanged(row, expanded);
    Q_EMIT dataChanged(row, row, {ExpandedRole, ItemCountRole});
}

// Only open folders are descended into, so a folder left open inside a closed one is not recorded.
QStringList TDSourceListModel::expandedState() const {
    QStringList expanded;
    if (!m_root) return expanded;
    const std::function<void(const Node*)> walk = [&](const Node* node) {
        for (const auto& child : node->children) {
            if (!child->expanded) continue;
            expanded.append(child->group->persistentObjectIDURIString());
            walk(child.get());
        }
    };
    walk(m_root.get());
    return expanded;
}

// Every folder with rows is visited, closed or not, and one missing from the list is closed, so
// the result matches the list rather than adding to what is open.
void TDSourceListModel::setExpandedState(const QStringList& persistentObjects) {
    if (!m_root) return;
    const QSet<QString> wanted(persistentObjects.begin(), persistentObjects.end());
    const std::function<void(const Node*)> walk = [&](const Node* node) {
        for (const auto& child : node->children) {
            if (child->children.empty()) continue;
            setExpanded(p_indexOfNode(child.get()),
                        wanted.contains(child->group->persistentObjectIDURIString()));
            walk(child.get());
        }
    };
    walk(m_root.get());
}

// Folders with no rows are skipped, as in setExpandedState, since there is nothing to open.
void TDSourceListModel::expandAll() {
    if (!m_root) return;
    const std::function<void(const Node*)> walk = [&](const Node* node) {
        for (const auto& child : node->children) {
            if (child->children.empty()) continue;
            setExpanded(p_indexOfNode(child.get()), true);
            walk(child.get());
        }
    };
    walk(m_root.get());
}

// --- What rows show

void TDSourceListModel::setShowsAllItemCounts(bool shows) {
    if (shows == m_showsAllItemCounts) return;
    m_showsAllItemCounts = shows;
    if (m_root) p_emitAllRowsChanged(m_root.get(), {ItemCountRole});
}

// Only the groups that gained or lost the highlight are repainted: going from {A, B} to {B, C}
// repaints A and C. FontRole goes with it because bold is drawn through the font.
void TDSourceListModel::setHighlightedGroups(const QList<TDGroup*>& groups) {
    if (groups == m_highlightedGroups) return;
    QSet<const TDGroup*> highlighted;
    highlighted.reserve(groups.size());
    for (const TDGroup* group : groups) highlighted.insert(group);
    // Only the rows whose highlight changes: each keystroke of a filing highlights thousands of lists.
    QList<const TDGroup*> changed;
    for (const TDGroup* group : std::as_const(m_highlightedSet))
        if (!highlighted.contains(group)) changed.append(group);
    for (const TDGroup* group : std::as_const(highlighted))
        if (!m_highlightedSet.contains(group)) changed.append(group);
    m_highlightedGroups = groups;
    m_highlightedSet = std::move(highlighted);
    for (const TDGroup* group : std::as_const(changed)) {
        const QModelIndex index = indexForGroup(group);
        // A highlighted group with no row in this mode gets no signal.
        if (index.isValid()) Q_EMIT dataChanged(index, index, {HighlightedRole, Qt::FontRole});
    }
}

// One signal per folder covering all its rows, then the same for each child, so rows already
// counted in a parent are not repeated.
void TDSourceListModel::p_emitAllRowsChanged(const Node* node, const QList<int>& roles) {
    if (node->children.empty()) return;
    const QModelIndex parent = p_indexOfNode(node);
    Q_EMIT dataChanged(index(0, 0, parent), index(int(node->children.size()) - 1, 0, parent), roles);
    for (const auto& child : node->children) p_emitAllRowsChanged(child.get(), roles);
}

// A closed folder shows its count, and so does an open folder with no rows; an open folder with
// rows leaves counting to them. Headers never show one, and other groups only when every count
// shows or the group always shows its own.
bool TDSourceListModel::p_showsItemCount(const Node* node) const {
    const TDGroup* group = node->group;
    if (isSectionHeader(group)) return false;
    if (!m_showsAllItemCounts && !group->alwaysShowsItemCount()) return false;
    // An open folder's lists show their own counts.
    return !(group->isFolder() && node->expanded && !node->children.empty());
}

// --- Renaming

std::optional<TDError> TDSourceListModel::validateTitle(const QModelIndex& index,
                                                        const QString& title) const {
    // Only tags are checked, and against the trimmed title: renaming a tag to its own title, or a
    // folder to any title, is never refused here.
    const TDGroup* group = groupForIndex(index);
    if (!group || !group->isTag() || !m_library) return std::nullopt;
    const QString trimmed = title.trimmed();
    const TDTag* other = m_library->tagWithTitle(trimmed);
    if (!other || other == group) return std::nullopt;
    return TDError::make(TDErrorGroupTitleTaken,
                         TDLocalizedString("A tag named \"%1\" already exists.").arg(trimmed),
                         TDLocalizedString("Please pick a different name."));
}

bool TDSourceListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TDGroup* group = groupForIndex(index);
    // Headers and special groups lack the editable flag, so their rows refuse every title without
    // a refusal signal.
    if (role != Qt::EditRole || !group || !flags(index).testFlag(Qt::ItemIsEditable)) return false;
    if (const std::optional<TDError> refusal = validateTitle(index, value.toString())) {
        Q_EMIT renameRefused(*refusal);
        return false;
    }
    const QString title = value.toString().trimmed();
    // An empty or unchanged title is refused with no message and leaves the undo stack alone.
    if (title.isEmpty() || title == group->title()) return false;
    // A header shows "NEW FOLDER" for a bundle just made; that form coming back is no new title.
    const QString newFolder = TDLocalizedString("New Folder");
    if (!group->isTag() && group->title() == QLatin1String("New Folder") && title == newFolder.toUpper())
        return false;
    // The action name goes onto the undo step that setTitle registered, hence after it.
    platform::UndoManager* undo = group->managedObjectContext()->undoManager();
    group->setTitle(title);
    if (undo)
        undo->setActionName(group->isTag() ? TDLocalizedString("Rename Tag")
                                           : TDLocalizedString("Rename Folder"));
    // The row itself is told by its collection at the context's next processing pass.
    return true;
}

// --- Item model

QModelIndex TDSourceListModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists; rows outside the parent's children give the invalid index.
    const Node* node = p_node(parent);
    if (!node || column != 0 || row < 0 || row >= int(node->children.size())) return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex TDSourceListModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return p_indexOfNode(p_node(child)->parent);
}

int TDSourceListModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, as the item model contract expects of one-column trees.
    if (parent.column() > 0) return 0;
    const Node* node = p_node(parent);
    return node ? int(node->children.size()) : 0;
}

int TDSourceListModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TDSourceListModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TDSourceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Node* node = p_node(index);
    const TDGroup* group = node->group;
    // A deleted group's node can stand until its collection reports the change, and shows nothing
    // meanwhile.
    if (group->isDeleted()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return isSectionHeader(group) ? group->localizedTitle().toUpper() : group->localizedTitle();
        case Qt::EditRole:
            return group->title();
        case Qt::AccessibleTextRole:
            // Section headers are drawn in capitals; read, they keep their own case.
            return group->localizedTitle();
        case Qt::AccessibleDescriptionRole:
            // Read aloud only when the count is drawn, so screen readers say what the row shows.
            return p_showsItemCount(node) ? tr("%1 to do").arg(group->actionCount()) : QString();
        case Qt::ToolTipRole:
            return group->localizedTitle();
        case TDOutlinePersistentObjectRole:
            return group->persistentObjectIDURIString();
        case SectionHeaderRole:
            return isSectionHeader(group);
        case ImageNameRole:
            return isSectionHeader(group) ? QString()
                                          : TDGroupImageName(group, TDClock::currentDateTime().date());
        case ItemCountRole:
            return p_showsItemCount(node) ? group->actionCount() : qint64(0);
        case HighlightedRole:
            return m_highlightedSet.contains(group);
        case ExpandedRole:
            return node->expanded;
        default:
            return {};
    }
}

Qt::ItemFlags TDSourceListModel::flags(const QModelIndex& index) const {
    const TDGroup* group = groupForIndex(index);
    if (!group) return Qt::NoItemFlags;
    // Every valid row is enabled and takes drops; headers and deleted groups can be neither
    // selected nor dragged.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (canSelectGroup(group)) flags |= Qt::ItemIsSelectable;
    // Special groups keep their titles.
    if (!group->isSpecial()) flags |= Qt::ItemIsEditable;
    if (!group->isFolder()) flags |= Qt::ItemNeverHasChildren;
    if (canSelectGroup(group)) flags |= Qt::ItemIsDragEnabled;
    return flags | Qt::ItemIsDropEnabled;
}

// --- Drag and drop

QStringList TDSourceListModel::mimeTypes() const {
    return TDSourceListDragTypes();
}

// Duplicate indexes are dropped and the rest sorted by row; groups with different parents give no
// drag data at all.
QMimeData* TDSourceListModel::mimeData(const QModelIndexList& indexes) const {
    QList<TDGroup*> groups;
    for (const QModelIndex& index : indexes) {
        TDGroup* group = groupForIndex(index);
        if (group && !groups.contains(group)) groups.append(group);
    }
    // In row order, which the selection need not keep.
    std::sort(groups.begin(), groups.end(), [this](const TDGroup* a, const TDGroup* b) {
        return indexForGroup(a).row() < indexForGroup(b).row();
    });
    // No groups at all also gives no drag data.
    if (groups.isEmpty()) return nullptr;
    const TDGroup* parent = groups.first()->parentGroup();
    if (std::any_of(groups.cbegin(), groups.cend(),
                    [parent](const TDGroup* group) { return group->parentGroup() != parent; }))
        return nullptr;
    return TDMimeDataForGroups(groups);
}

TDDragOperation TDSourceListModel::dropOperation(const QMimeData* data, bool allowsMove, int row,
                                                 const QModelIndex& parent) const {
    // Without a drop target or a library nothing can be dropped; an index from another model is
    // refused before its pointer is read.
    if (!m_dropTarget || !m_library || (parent.isValid() && parent.model() != this))
        return TDDragOperation::None;
    return m_dropTarget->validateDrop(data, allowsMove, groupForIndex(parent), row);
}

bool TDSourceListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent) const {
    Q_UNUSED(column)
    return dropOperation(data, action == Qt::MoveAction, row, parent) != TDDragOperation::None;
}

bool TDSourceListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) {
    // Checked again so acceptDrop only ever sees a drop that validateDrop allowed.
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    return m_dropTarget->acceptDrop(data, action == Qt::MoveAction, groupForIndex(parent), row);
}
