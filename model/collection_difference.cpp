/*
 * Turns one list of objects into another by a sequence of steps that TDApplyCollectionStep applies
 * in order. Removes come first, from the end of the list backwards. Then moves leave one longest
 * run of kept objects in place and bring the rest into their new order. Last, inserts run in
 * ascending order and take their indices and objects from to. Every step is charged the width of
 * the larger list plus one against workLimit, and the whole difference is abandoned once that
 * budget is passed.
 */
#include "model/collection_difference.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

using Object = platform::ManagedObject;

namespace {

// Which entries of the sequence form one longest strictly increasing subsequence (patience sorting).
std::vector<bool> longestIncreasingRun(const std::vector<qsizetype>& sequence) {
    // tails[k] holds the index of the smallest value that ends an increasing run of length k+1,
    // and previous links each entry to the one before it in its run.
    std::vector<qsizetype> tails;  // index into sequence of the smallest tail of each length
    std::vector<qsizetype> previous(sequence.size(), -1);
    for (qsizetype i = 0; i < qsizetype(sequence.size()); ++i) {
        auto at =
            std::lower_bound(tails.begin(), tails.end(), sequence[size_t(i)],
                             [&](qsizetype tail, qsizetype value) { return sequence[size_t(tail)] < value; });
        // lower_bound makes the run strictly increasing. For ranks [2,0,1], entries 1 and 2 (ranks
        // 0 and 1) form the run, and rank 2 is left out.
        if (at != tails.begin()) previous[size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(sequence.size(), false);
    // The run is rebuilt backwards from the entry ending the longest one.
    for (qsizetype i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[size_t(i)])
        kept[size_t(i)] = true;
    return kept;
}

}  // namespace

std::optional<QList<TDCollectionStep>> TDCollectionDifference(const QList<Object*>& from,
                                                              const QList<Object*>& to, qsizetype workLimit) {
    QList<TDCollectionStep> steps;
    // Two empty lists are equal without asking Qt's comparison, which hands memcmp the null storage of
    // a list never filled.
    if (from.size() == to.size() && (from.isEmpty() || from == to)) return steps;
    const QSet<Object*> fromSet(from.begin(), from.end());
    QHash<Object*, qsizetype> toIndex;
    toIndex.reserve(to.size());
    for (qsizetype i = 0; i < to.size(); ++i) toIndex.insert(to.at(i), i);
    const qsizetype width = std::max(from.size(), to.size()) + 1;
    qsizetype work = 0;
    auto withinBudget = [&](qsizetype stepCount) {
        // From 3 objects to 5, the width is 6, so ten steps cost 60.
        work += stepCount * width;
        return work <= workLimit;
    };

    QList<Object*> current;
    current.reserve(from.size());
    // Removing from the back leaves earlier indices unchanged: from [a,x,y,b,z] to [a,b] gives
    // Remove 4..4, then Remove 1..2.
    for (qsizetype i = from.size() - 1; i >= 0;) {
        if (toIndex.contains(from.at(i))) {
            --i;
            continue;
        }
        const qsizetype last = i;
        while (i >= 0 && !toIndex.contains(from.at(i))) --i;
        if (!withinBudget(1)) return std::nullopt;
        steps.append({TDCollectionStep::Remove, i + 1, last, 0});
    }
    // current matches the list as it stands once the removes are applied.
    for (Object* object : from)
        if (toIndex.contains(object)) current.append(object);

    // The kept objects in their new order, and which of them stay where they are.
    QList<Object*> kept;
    kept.reserve(current.size());
    for (Object* object : to)
        if (fromSet.contains(object)) kept.append(object);
    QHash<Object*, qsizetype> keptRank;
    keptRank.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) keptRank.insert(kept.at(i), i);
    std::vector<qsizetype> ranks;
    ranks.reserve(size_t(current.size()));
    // Each surviving object's position in the new order; an increasing run of these can stay where
    // it is.
    for (Object* object : current) ranks.push_back(keptRank.value(object));
    const std::vector<bool> staysInCurrent = longestIncreasingRun(ranks);
    std::vector<bool> stays(size_t(kept.size()), false);
    qsizetype moving = 0;
    for (size_t i = 0; i < staysInCurrent.size(); ++i) {
        // stays is indexed by new-order rank, not by position in current.
        stays[size_t(ranks[i])] = staysInCurrent[i];
        if (!staysInCurrent[i]) ++moving;
    }
    // All moves are charged before any is made, so a difference over budget is dropped before the
    // quadratic indexOf work.
    if (!withinBudget(moving)) return std::nullopt;

    // Each moving run goes right after its predecessor in the new order (or to the top), which keeps
    // every object placed so far in its new relative order.
    for (qsizetype t = 0; t < kept.size();) {
        if (stays[size_t(t)]) {
            ++t;
            continue;
        }
        const qsizetype source = current.indexOf(kept.at(t));
        qsizetype length = 1;
        // The run grows while the next objects in the new order also move and already sit next to
        // each other in current, so they travel as one step.
        while (t + length < kept.size() && !stays[size_t(t + length)] && source + length < current.size() &&
               current.at(source + length) == kept.at(t + length))
            ++length;
        // The step is applied to current at once, so this indexOf and later ones see positions
        // after the earlier moves.
        const qsizetype destination = t == 0 ? 0 : current.indexOf(kept.at(t - 1)) + 1;
        if (destination != source) {
            const TDCollectionStep move{TDCollectionStep::Move, source, source + length - 1, destination};
            TDApplyCollectionStep(current, move, to);
            steps.append(move);
        }
        t += length;
    }

    // After the moves, current holds the kept objects in the new order, so inserting runs by
    // ascending index in to puts each at its final place.
    for (qsizetype i = 0; i < to.size();) {
        if (fromSet.contains(to.at(i))) {
            ++i;
            continue;
        }
        const qsizetype first = i;
        while (i < to.size() && !fromSet.contains(to.at(i))) ++i;
        if (!withinBudget(1)) return std::nullopt;
        steps.append({TDCollectionStep::Insert, first, i - 1, 0});
    }
    return steps;
}

void TDApplyCollectionStep(QList<Object*>& list, const TDCollectionStep& step, const QList<Object*>& to) {
    // first and last are inclusive.
    const qsizetype count = step.last - step.first + 1;
    switch (step.kind) {
        case TDCollectionStep::Remove:
            list.remove(step.first, count);
            break;
        case TDCollectionStep::Insert:
            list.insert(step.first, count, nullptr);
            std::copy(to.begin() + step.first, to.begin() + step.last + 1, list.begin() + step.first);
            break;
        case TDCollectionStep::Move: {
            const QList<Object*> run = list.mid(step.first, count);
            list.remove(step.first, count);
            // The destination is an index from before the run is taken out; when it lies past the
            // run, it shifts down by the run's length. Moving 0..1 to 3 in [a,b,c,d] inserts at 1,
            // giving [c,a,b,d].
            const qsizetype at = step.destination > step.last ? step.destination - count : step.destination;
            list.insert(at, count, nullptr);
            std::copy(run.begin(), run.end(), list.begin() + at);
            break;
        }
    }
}
