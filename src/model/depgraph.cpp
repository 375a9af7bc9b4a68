// Dependency graph construction, component order, properties and the --depgraph dump.
//
// Construction follows a fixed sequence of steps; the order of components and of every list
// depends on it, so each step below is written to reproduce it exactly:
//   1. node table: every head atom, then every body atom of each rule, in rule order;
//   2. edges body -> head (positive literals and aggregates; all literals under
//      DG_NEGATIVE_DISJUNCTIVE_EDGES), and the special edges (negative, disjunctive);
//   3. components by a depth-first search from node 0 upwards (provisional numbers in
//      finishing order), then a renumbering that keeps groups of connected components
//      together, and under DG_SPECIAL_ORDERING a second renumbering that also honours the
//      negative dependencies between components;
//   4. per component: node list, TPROGRAM (exit rules, then recursive rules) and constraints.
#include "model/depgraph.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>
#include <unordered_set>

#include "base/exit.h"
#include "model/aggregate.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Strongly connected components.
//
// A Tarjan search written with an explicit frame stack. It follows the recursive formulation
// step by step, because the component numbers and the reported weak edges (which later decide
// the order of unrelated components) depend on the exact order of visits:
//   dfs(v): number(v) = low(v) = ++counter; push v.
//     for each successor w in list order:
//       w unvisited: dfs(w); if w was a root, report (v, w, tree); low(v) = min(low(v), low(w)).
//       number(w) < number(v), w on stack, number(w) < low(v): low(v) = number(w).
//       else number(w) < number(v), w not on stack, number(w) < low(v): report (v, w, not tree).
//     low(v) == number(v): v is a root; pop its component.
// Roots are tried in increasing node number. `pop(node, k)` is called for each node of the k-th
// finished component (k counts from 1), `weak(v, w, tree)` for each reported edge.
// ---------------------------------------------------------------------------------------------
template <class Succ, class Weak, class Pop>
void runScc(unsigned n, Succ const& succ, Weak const& weak, Pop const& pop) {
    std::vector<unsigned> number(n, 0), low(n, 0);
    std::vector<char> onStack(n, 0);
    std::vector<unsigned> stack;
    struct Frame {
        unsigned v;
        std::size_t pos;
    };
    std::vector<Frame> frames;
    unsigned counter = 0;
    unsigned found = 0;

    auto enter = [&](unsigned v) {
        ++counter;
        number[v] = low[v] = counter;
        stack.push_back(v);
        onStack[v] = 1;
        frames.push_back({v, 0});
    };

    for (unsigned root = 0; root < n; ++root) {
        if (number[root] != 0) continue;
        enter(root);
        while (!frames.empty()) {
            unsigned const v = frames.back().v;
            auto const s = succ(v);
            if (frames.back().pos < s.size()) {
                unsigned const w = s[frames.back().pos++];
                if (number[w] == 0) {
                    enter(w);
                } else if (number[w] < number[v] && onStack[w] && number[w] < low[v]) {
                    low[v] = number[w];
                } else if (number[w] < number[v] && !onStack[w] && number[w] < low[v]) {
                    weak(v, w, false);
                }
                continue;
            }
            bool const isRoot = low[v] == number[v];
            if (isRoot) {
                ++found;
                unsigned x;
                do {
                    x = stack.back();
                    stack.pop_back();
                    onStack[x] = 0;
                    pop(x, found);
                } while (x != v);
            }
            frames.pop_back();
            if (!frames.empty()) {
                unsigned const u = frames.back().v;
                if (isRoot) weak(u, v, true);
                if (low[v] < low[u]) low[u] = low[v];
            }
        }
    }
}

// Successor lists built from (from, to) pairs, each list in pair order.
struct SmallCsr {
    std::vector<std::size_t> off;
    std::vector<unsigned> to;
    SmallCsr(unsigned n, std::vector<std::pair<unsigned, unsigned>> const& edges) : off(n + 1, 0) {
        for (auto const& e : edges) ++off[e.first + 1];
        for (unsigned i = 0; i < n; ++i) off[i + 1] += off[i];
        to.resize(edges.size());
        std::vector<std::size_t> fill(off.begin(), off.end() - 1);
        for (auto const& e : edges) to[fill[e.first]++] = e.second;
    }
    std::span<unsigned const> operator()(unsigned v) const {
        return {to.data() + off[v], to.data() + off[v + 1]};
    }
};

// Working state of the component search over the node graph: provisional component numbers
// and the weak edges reported between components.
struct COMPONENT_FACTORY {
    struct WEAK_EDGE {
        unsigned from;
        unsigned to;
        bool tree;
    };
    std::vector<unsigned> component;  // per node slot
    std::vector<WEAK_EDGE> weakEdges;
    unsigned componentCount = 0;
    std::vector<char> marked;  // slot holds a node
    unsigned unmarkedSeen = 0;

    // Step 8: renumber the provisional components. Components connected (in either direction)
    // by reported edges form groups; groups are listed by their smallest provisional number
    // (the group of component 0 first), members in increasing provisional number; the k-th
    // component of that list gets C - 1 - k.
    void preprocessComponents() {
        unsigned const C = componentCount;
        if (C == 0) return;
        // Union-find gives the same groups as the component search over the undirected graph.
        std::vector<unsigned> parent(C);
        for (unsigned i = 0; i < C; ++i) parent[i] = i;
        auto find = [&](unsigned x) {
            while (parent[x] != x) {
                parent[x] = parent[parent[x]];
                x = parent[x];
            }
            return x;
        };
        for (auto const& e : weakEdges) {
            if (component[e.from] == ~0u || component[e.to] == ~0u) continue;  // edges join nodes only
            unsigned a = find(component[e.from]), b = find(component[e.to]);
            if (a != b) parent[a < b ? b : a] = a < b ? a : b;
        }
        // Group ids in order of smallest member; count members per group.
        std::vector<unsigned> groupOf(C), groupId(C, ~0u), groupSize;
        for (unsigned c = 0; c < C; ++c) {
            unsigned r = find(c);
            if (groupId[r] == ~0u) {
                groupId[r] = static_cast<unsigned>(groupSize.size());
                groupSize.push_back(0);
            }
            groupOf[c] = groupId[r];
            ++groupSize[groupOf[c]];
        }
        std::vector<unsigned> start(groupSize.size(), 0);
        for (std::size_t g = 1; g < groupSize.size(); ++g) start[g] = start[g - 1] + groupSize[g - 1];
        std::vector<unsigned> renumber(C);
        for (unsigned c = 0; c < C; ++c) renumber[c] = C - 1 - start[groupOf[c]]++;
        for (auto& c : component)
            if (c != ~0u) c = renumber[c];
    }
};

// Step 7: components of the node graph. Slots without a node form singleton components that
// get no number (all bits set) and are not counted.
COMPONENT_FACTORY findComponents(ADJACENCY_LIST const& adj, std::vector<char> marked) {
    COMPONENT_FACTORY f;
    unsigned const n = adj.size();
    f.component.assign(n, ~0u);
    f.marked = std::move(marked);
    runScc(
        n, [&](unsigned v) { return adj.successors(v); },
        [&](unsigned v, unsigned w, bool tree) { f.weakEdges.push_back({v, w, tree}); },
        [&](unsigned x, unsigned k) {
            if (f.marked[x]) {
                unsigned c = k - 1 - f.unmarkedSeen;
                f.component[x] = c;
                if (c + 1 > f.componentCount) f.componentCount = c + 1;
            } else {
                f.component[x] = ~0u;
                ++f.unmarkedSeen;
            }
        });
    return f;
}

// Step 10: renumber components so that a negative dependency between two components orders
// its body's component first, unless that contradicts an edge kept earlier. `negatives` are
// the (from node, to node) pairs of the negative dependencies in order.
void specialOrdering(std::vector<unsigned>& component, unsigned C,
                     std::vector<std::pair<unsigned, unsigned>> const& negatives,
                     std::vector<COMPONENT_FACTORY::WEAK_EDGE> const& weakEdges) {
    std::vector<std::pair<unsigned, unsigned>> edges;
    std::unordered_set<std::uint64_t> present;
    auto key = [](unsigned a, unsigned b) { return (std::uint64_t(a) << 32) | b; };
    for (auto const& [from, to] : negatives) {
        unsigned a = component[from], b = component[to];
        if (a == ~0u || b == ~0u || a == b || present.count(key(a, b)) || present.count(key(b, a))) continue;
        present.insert(key(a, b));
        edges.emplace_back(a, b);
    }
    if (edges.empty()) return;
    for (auto const& e : weakEdges)
        if (component[e.from] != ~0u && component[e.to] != ~0u)
            edges.emplace_back(component[e.from], component[e.to]);
    SmallCsr g(C, edges);
    std::vector<unsigned> group(C);
    unsigned groups = 0;
    runScc(
        C, g, [](unsigned, unsigned, bool) {},
        [&](unsigned x, unsigned k) {
            group[x] = k - 1;
            groups = k;
        });
    // Position in the list: groups in finishing order, members from the highest component
    // number to the lowest.
    std::vector<unsigned> size(groups, 0), start(groups, 0);
    for (unsigned c = 0; c < C; ++c) ++size[group[c]];
    for (unsigned gi = 1; gi < groups; ++gi) start[gi] = start[gi - 1] + size[gi - 1];
    std::vector<unsigned> renumber(C);
    for (unsigned c = C; c-- > 0;) renumber[c] = C - 1 - start[group[c]]++;
    for (auto& c : component)
        if (c != ~0u) c = renumber[c];
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// The two atom types seen through one interface.
// ---------------------------------------------------------------------------------------------
// The atom that stands for an atom in the graph: an aggregate literal of a non-ground rule
// stands for the first atom of its aggregate's conjunction; a ground aggregate atom is a node
// of its own.
ATOM const& graphAtom(ATOM const& a) { return getNonAggrAtom(a); }
GATOM const& graphAtom(GATOM const& a) { return a; }
// Node number: predicate index (non-ground; pre: not an aggregate atom) or ground-atom index.
unsigned nodeNumber(ATOM const& a) { return a.getIndex(); }
unsigned nodeNumber(GATOM const& a) { return a.getIndex(); }
bool isAggregateAtom(ATOM const& a) { return a.isAggregate(); }
bool isAggregateAtom(GATOM const& a) { return a.isAggregate(); }
bool atomsEqual(ATOM const& a, ATOM const& b) { return (a != b) == 0; }

template <class R>
auto const* ruleHead(R const& r) { return r.getHead(); }
template <class R>
auto const* ruleBody(R const& r) { return r.getBody(); }
template <class L>
bool literalNegative(L const& l) { return l.isNegative(); }
template <class C>
auto const& constraintLiterals(C const& c) { return c.getBody(); }

// Calls f on the ground atom of every element of a ground aggregate atom's set, in set order.
template <class F>
void forEachSetElement(GATOM const& a, F const& f) {
    AGGREGATEFUNCTION const* fn = a.getAtom().getAggregate().getAggregateFunctionPtr();
    if (fn == nullptr) return;
    for (auto const& e : fn->getGroundSet()) f(e.second);
}

template <class L>
void printLiteralText(std::ostream& out, L const& l) {
    if (l.isNegative()) out << "not ";
    out << l.getAtom();
}

// A rule as in program text: head atoms joined by " v ", " :- " and the body, ".".
template <class R>
void printRuleText(std::ostream& out, R const& r) {
    bool first = true;
    if (auto const* h = r.getHead())
        for (auto const& a : *h) {
            if (!first) out << " v ";
            first = false;
            out << a;
        }
    if (auto const* b = r.getBody()) {
        out << " :- ";
        first = true;
        for (auto const& l : *b) {
            if (!first) out << ", ";
            first = false;
            printLiteralText(out, l);
        }
    }
    out << '.';
}

template <class C>
void printConstraintText(std::ostream& out, C const& c) {
    out << ":- ";
    bool first = true;
    for (auto const& l : c.getBody()) {
        if (!first) out << ", ";
        first = false;
        printLiteralText(out, l);
    }
    out << '.';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ADJACENCY_LIST
// ---------------------------------------------------------------------------------------------
ADJACENCY_LIST::ADJACENCY_LIST(unsigned slots, std::vector<std::pair<unsigned, unsigned>> const& edges)
    : offsets_(std::size_t(slots) + 1, 0) {
    for (auto const& e : edges) ++offsets_[std::size_t(e.first) + 1];
    for (unsigned i = 0; i < slots; ++i) offsets_[i + 1] += offsets_[i];
    targets_.resize(edges.size());
    std::vector<std::size_t> fill(offsets_.begin(), offsets_.end() - 1);
    for (auto const& e : edges) targets_[fill[e.first]++] = e.second;
}

void ADJACENCY_LIST::printMatrix() const {
    unsigned const n = size();
    std::vector<unsigned> row(n, 0);
    std::string line;
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned w : successors(i)) ++row[w];
        line.clear();
        for (unsigned j = 0; j < n; ++j) {
            line += std::to_string(row[j]);
            line += ' ';
        }
        line += '\n';
        std::cout << line;
        for (unsigned w : successors(i)) row[w] = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// DEPGRAPH construction
// ---------------------------------------------------------------------------------------------
template <class A>
DEPGRAPH<A>::DEPGRAPH(Rules const& rules, Constraints const& constraints, unsigned long flags)
    : flags_(flags),
      byPredicate_((flags & DG_RECURSION_BY_PREDICATE) != 0),
      negativeDisjunctive_((flags & DG_NEGATIVE_DISJUNCTIVE_EDGES) != 0) {
    readAtomsFromRules(rules);
    buildGraph(rules);
    if (flags & DG_CONSTRAINTS_IN_GRAPH) insertConstraintsIntoGraph(constraints);
    adjacency_ = ADJACENCY_LIST(static_cast<unsigned>(nodes_.size()), pendingEdges_);
    pendingEdges_.clear();
    pendingEdges_.shrink_to_fit();
    computeComponents();
    computeAllComponentSubprograms(rules);
    if (!(flags & DG_NO_COMPONENT_CONSTRAINTS)) computeAllComponentConstraints(constraints);
}

template <class A>
DEPGRAPH<A>::~DEPGRAPH() = default;

template <class A>
unsigned DEPGRAPH<A>::insertUnique(A const& atom) {
    A const& key = graphAtom(atom);
    unsigned const n = nodeNumber(key);
    if (n >= nodes_.size()) nodes_.resize(std::size_t(n) + 1, nullptr);
    if (nodes_[n] == nullptr) nodes_[n] = &key;
    return n;
}

template <class A>
unsigned DEPGRAPH<A>::literalNode(Literal const& l) const {
    return nodeNumber(graphAtom(static_cast<A const&>(l)));
}

template <class A>
void DEPGRAPH<A>::readAtomsFromRules(Rules const& rules) {
    for (auto const& r : rules) {
        if (auto const* h = ruleHead(r))
            for (auto const& a : *h) insertUnique(a);
        if (auto const* b = ruleBody(r))
            for (auto const& l : *b) insertUnique(static_cast<A const&>(l));
    }
}

template <class A>
void DEPGRAPH<A>::buildGraph(Rules const& rules) {
    ruleSelfRecursive_.assign(rules.size(), 0);
    for (std::size_t ri = 0; ri < rules.size(); ++ri) {
        Rule const& r = rules[ri];
        auto const* head = ruleHead(r);
        if (head == nullptr) continue;
        // Dependencies between the head atoms of one rule.
        for (std::size_t j = 0; j < head->size(); ++j) {
            unsigned const hj = nodeNumber(graphAtom((*head)[j]));
            for (std::size_t k = j + 1; k < head->size(); ++k) {
                unsigned const hk = nodeNumber(graphAtom((*head)[k]));
                specialEdges_.push_back({hj, hk, 1});
                specialEdges_.push_back({hk, hj, 1});
                if (negativeDisjunctive_) {
                    addEdge(hk, hj);
                    addEdge(hj, hk);
                }
            }
        }
        auto const* body = ruleBody(r);
        if (body == nullptr) continue;
        for (auto const& l : *body) {
            A const& la = static_cast<A const&>(l);
            bool const negative = literalNegative(l);
            bool const aggregate = isAggregateAtom(la);
            for (auto const& h : *head) {
                unsigned const hn = nodeNumber(graphAtom(h));
                if constexpr (GROUND) {
                    if (byPredicate_ || nodeNumber(la) == hn) ruleSelfRecursive_[ri] = 1;
                    unsigned const ln = nodeNumber(la);
                    if (!negative || negativeDisjunctive_) addEdge(ln, hn);
                    if (negative) specialEdges_.push_back({ln, hn, 0});
                    if (aggregate) {
                        // The aggregate depends on every atom of its ground set; an atom met
                        // only there becomes a node too.
                        forEachSetElement(la, [&](GATOM const& e) {
                            unsigned const en = insertUnique(e);
                            addEdge(en, ln);
                        });
                    }
                } else {
                    A const& key = graphAtom(la);
                    if (byPredicate_ ? nodeNumber(key) == hn : atomsEqual(key, h))
                        ruleSelfRecursive_[ri] = 1;
                    unsigned const ln = nodeNumber(key);
                    if (!negative || aggregate || negativeDisjunctive_) addEdge(ln, hn);
                    if (negative) specialEdges_.push_back({ln, hn, 0});
                }
            }
        }
    }
}

template <class A>
void DEPGRAPH<A>::insertConstraintsIntoGraph(Constraints const& constraints) {
    for (auto const& c : constraints) {
        bool haveFirst = false;
        unsigned first = 0;
        for (auto const& l : constraintLiterals(c)) {
            unsigned const n = literalNode(l);
            if (!isNode(n)) continue;
            if (!haveFirst) {
                haveFirst = true;
                first = n;
            } else {
                addEdge(first, n);
                addEdge(n, first);
            }
        }
    }
}

template <class A>
void DEPGRAPH<A>::computeComponents() {
    unsigned const slots = static_cast<unsigned>(nodes_.size());
    std::vector<char> marked(slots, 0);
    for (unsigned n = 0; n < slots; ++n) marked[n] = nodes_[n] != nullptr;

    COMPONENT_FACTORY factory = findComponents(adjacency_, std::move(marked));
    factory.preprocessComponents();
    unsigned const C = factory.componentCount;
    nodeComponent_ = std::move(factory.component);

    if ((flags_ & DG_SPECIAL_ORDERING) && C > 0) {
        std::vector<std::pair<unsigned, unsigned>> negatives;
        for (auto const& e : specialEdges_)
            if (e.kind == 0) negatives.emplace_back(e.from, e.to);
        specialOrdering(nodeComponent_, C, negatives, factory.weakEdges);
    }

    // Node lists per component, nodes in increasing order.
    componentOffsets_.assign(std::size_t(C) + 1, 0);
    for (unsigned n = 0; n < slots; ++n)
        if (nodes_[n] != nullptr) ++componentOffsets_[std::size_t(nodeComponent_[n]) + 1];
    for (unsigned c = 0; c < C; ++c) componentOffsets_[c + 1] += componentOffsets_[c];
    componentNodes_.resize(componentOffsets_[C]);
    std::vector<std::size_t> fill(componentOffsets_.begin(), componentOffsets_.end() - 1);
    for (unsigned n = 0; n < slots; ++n)
        if (nodes_[n] != nullptr) componentNodes_[fill[nodeComponent_[n]]++] = n;
}

template <class A>
void DEPGRAPH<A>::computeAllComponentSubprograms(Rules const& rules) {
    unsigned const C = getNumberOfComponents();
    componentSelfRecursive_.assign(C, 0);
    // Each (component, rule) placement, in rule order; split into exit and recursive rules
    // per component afterwards, which keeps rule order inside both groups.
    struct Placement {
        unsigned component;
        unsigned recursive;
        Rule const* rule;
    };
    std::vector<Placement> placements;
    std::vector<std::size_t> seenFor(C, 0);  // 1 + the rule position that last met the component
    std::vector<char> positiveMark(C, 0);
    std::vector<unsigned> headComponents;
    for (std::size_t ri = 0; ri < rules.size(); ++ri) {
        Rule const& r = rules[ri];
        auto const* head = ruleHead(r);
        if (head == nullptr) continue;
        headComponents.clear();
        for (auto const& h : *head) {
            unsigned const c = nodeComponent_[nodeNumber(graphAtom(h))];
            if (ruleSelfRecursive_[ri]) componentSelfRecursive_[c] = 1;
            if (seenFor[c] != ri + 1) {
                seenFor[c] = ri + 1;
                headComponents.push_back(c);
                positiveMark[c] = 0;
            }
        }
        if (auto const* body = ruleBody(r)) {
            for (auto const& l : *body) {
                if (literalNegative(l)) continue;
                A const& la = static_cast<A const&>(l);
                if (isAggregateAtom(la)) continue;
                unsigned const c = nodeComponent_[nodeNumber(la)];
                if (c != NO_COMPONENT) positiveMark[c] = 1;
            }
        }
        for (unsigned c : headComponents) placements.push_back({c, unsigned(positiveMark[c]), &r});
    }
    // Count exit and recursive rules per component, then fill each program in one pass.
    std::vector<std::size_t> exits(C, 0), total(C, 0);
    for (auto const& p : placements) {
        ++total[p.component];
        if (!p.recursive) ++exits[p.component];
    }
    using RulePtr = typename decltype(Program::rules)::value_type;
    programs_.assign(C, Program{});
    std::vector<std::size_t> exitFill(C, 0), recFill(exits);
    for (unsigned c = 0; c < C; ++c) {
        programs_[c].rules.assign(total[c], nullptr);
        programs_[c].separator = exits[c];
    }
    for (auto const& p : placements) {
        // TPROGRAM hands out the pointer type of its users; the graph itself never writes
        // through it.
        auto const ptr = const_cast<RulePtr>(p.rule);
        std::size_t& at = p.recursive ? recFill[p.component] : exitFill[p.component];
        programs_[p.component].rules[at++] = ptr;
    }
}

template <class A>
void DEPGRAPH<A>::computeAllComponentConstraints(Constraints const& constraints) {
    unsigned const C = getNumberOfComponents();
    constraints_.assign(C, Constraints{});
    if (C == 0) return;
    for (auto const& c : constraints) {
        bool anyNode = false, dropped = false;
        unsigned highest = 0;
        for (auto const& l : constraintLiterals(c)) {
            unsigned const n = literalNode(l);
            if (isNode(n)) {
                unsigned const comp = nodeComponent_[n];
                if (!anyNode || comp > highest) highest = comp;
                anyNode = true;
            } else if (!literalNegative(l)) {
                // A positive literal over an atom without rules is false: never violated.
                dropped = true;
                break;
            }
        }
        if (dropped) continue;
        if (anyNode) {
            constraints_[highest].push_back(c);
        } else if constexpr (GROUND) {
            // No positive literal and every atom false: violated in every answer set.
            SafeExit(0);
        }
        // Non-ground: predicates without rules may still have facts, so nothing follows from
        // such a constraint here; it is left out of the lists (the grounder decides it).
    }
}

template <class A>
typename DEPGRAPH<A>::Constraints const& DEPGRAPH<A>::getComponentConstraints(unsigned c) const {
    return c < constraints_.size() ? constraints_[c] : noConstraints_;
}

template <class A>
unsigned DEPGRAPH<A>::getAtomComponent(A const& atom, bool /*known*/) const {
    // The bounds check is cheap, so it is made even when the caller vouches for the atom.
    unsigned const n = nodeNumber(graphAtom(atom));
    return n < nodeComponent_.size() ? nodeComponent_[n] : NO_COMPONENT;
}

// ---------------------------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------------------------
template <class A>
void DEPGRAPH<A>::computeSpecialEdges() const {
    if (specialEdgesDone_) return;
    unsigned const C = getNumberOfComponents();
    notStratified_.assign(C, 0);
    disjunctive_.assign(C, 0);
    for (auto const& e : specialEdges_) {
        unsigned const a = nodeComponent_[e.from];
        if (a == NO_COMPONENT || a != nodeComponent_[e.to]) continue;
        (e.kind == 0 ? notStratified_ : disjunctive_)[a] = 1;
    }
    specialEdgesDone_ = true;
}

template <class A>
bool DEPGRAPH<A>::isStratified(unsigned c) const {
    computeSpecialEdges();
    return notStratified_.at(c) == 0;
}

template <class A>
bool DEPGRAPH<A>::isDisjunctive(unsigned c) const {
    computeSpecialEdges();
    return disjunctive_.at(c) != 0;
}

template <class A>
bool DEPGRAPH<A>::isHCF(unsigned c) const {
    computeSpecialEdges();
    if (!componentSelfRecursive_.at(c) && getComponentSize(c) < 2) return true;
    return disjunctive_[c] == 0;
}

template <class A>
bool DEPGRAPH<A>::isHCF() const {
    if (hcf_ < 0) {
        hcf_ = 1;
        for (unsigned c = 0; c < getNumberOfComponents(); ++c)
            if (!isHCF(c)) {
                hcf_ = 0;
                break;
            }
    }
    return hcf_ == 1;
}

template <class A>
bool DEPGRAPH<A>::isStronglyHCF() const {
    if (stronglyHcf_ < 0) {
        stronglyHcf_ = 1;
        for (unsigned c = 0; c < getNumberOfComponents(); ++c)
            if (!isHCF(c) || componentSelfRecursive_[c]) {
                stronglyHcf_ = 0;
                break;
            }
    }
    return stronglyHcf_ == 1;
}

template <class A>
bool DEPGRAPH<A>::isCyclic() const {
    if (cyclic_ < 0) {
        cyclic_ = 0;
        for (unsigned c = 0; c < getNumberOfComponents(); ++c)
            if (componentSelfRecursive_[c] || getComponentSize(c) >= 2) {
                cyclic_ = 1;
                break;
            }
    }
    return cyclic_ == 1;
}

// ---------------------------------------------------------------------------------------------
// Dump
// ---------------------------------------------------------------------------------------------
template <class A>
void DEPGRAPH<A>::printNode(std::ostream& out, unsigned n) const {
    if constexpr (GROUND) out << GATOM(n);
    else out << *nodes_[n];
}

template <class A>
void DEPGRAPH<A>::debug(std::ostream& out) const {
    unsigned const C = getNumberOfComponents();
    out << "DEPGRAPH: (" << nodes_.size() << " atoms, " << C << " components)\n";
    if (!negativeDisjunctive_) {
        out << "DEPGRAPH::isCyclic() : " << (isCyclic() ? "true" : "false") << '\n';
        out << "DEPGRAPH::isHCF() : " << (isHCF() ? "true" : "false") << '\n';
        out << "DEPGRAPH::isStronglyHCF() : " << (isStronglyHCF() ? "true" : "false") << '\n';
    }
    out << '\n';
    for (unsigned n = 0; n < nodes_.size(); ++n)
        if (nodes_[n] != nullptr) {
            printNode(out, n);
            out << ' ';
        }
    out << '\n';
    out.flush();
    adjacency_.printMatrix();
    std::cout.flush();
    out << '\n';
    for (unsigned c = 0; c < C; ++c) {
        out << "COMPONENT " << (c + 1) << ':';
        if (negativeDisjunctive_) {
            out << (isStratified(c) ? "  stratified" : "  not stratified");
            out << (isDisjunctive(c) ? "  disjunctive" : "  not disjunctive");
        } else {
            out << (isHCF(c) ? "  hcf" : "  not hcf");
            out << (isHCF(c) && !componentSelfRecursive_[c] ? "  strongly hcf" : "  not strongly hcf");
            out << (componentSelfRecursive_[c] || getComponentSize(c) >= 2 ? "  cyclic" : "  acyclic");
        }
        out << '\n';
        out << "   { ";
        bool first = true;
        for (unsigned n : getComponentNodes(c)) {
            if (!first) out << " , ";
            first = false;
            if constexpr (!GROUND) {
                if (byPredicate_) {
                    out << ATOM::Predicates.getName(n);
                    continue;
                }
            }
            printNode(out, n);
        }
        out << " }\n";
        Program const& p = programs_[c];
        for (auto const* r : p.rules) {
            out << "   ";
            printRuleText(out, *r);
            out << '\n';
        }
        for (auto const& k : getComponentConstraints(c)) {
            out << "   ";
            printConstraintText(out, k);
            out << '\n';
        }
    }
}

void testDEPGRAPH(std::vector<TRULE<ATOM, TLITERAL<ATOM>>> const& rules,
                  std::vector<TCONSTRAINT<TLITERAL<ATOM>>> const& constraints,
                  std::vector<TRULE<GATOM, TLITERAL<GATOM>>> const& groundRules,
                  std::vector<TCONSTRAINT<TLITERAL<GATOM>>> const& groundConstraints) {
    // All four graphs first: a ground constraint that ends the run does so before any output.
    DEPGRAPH<ATOM> withNeg(rules, constraints, DG_RECURSION_BY_PREDICATE | DG_NEGATIVE_DISJUNCTIVE_EDGES);
    DEPGRAPH<ATOM> ordered(rules, constraints, DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
    DEPGRAPH<GATOM> gWithNeg(groundRules, groundConstraints, DG_NEGATIVE_DISJUNCTIVE_EDGES);
    DEPGRAPH<GATOM> gPlain(groundRules, groundConstraints, 0);
    std::ostream& out = std::cout;
    out << "The nonground DG without negation and disjunction uses Vresna's ordering.\n";
    out << "DG with negations and disjunctions:\n\n";
    withNeg.debug(out);
    out << "\n\n";
    out << "DG without negations and disjunctions:\n\n";
    ordered.debug(out);
    out << "\n\n";
    out << "GDG with negations and disjunctions:\n\n";
    gWithNeg.debug(out);
    out << "\n\n";
    out << "GDG without negations and disjunctions:\n\n";
    gPlain.debug(out);
    out << "\n\n";
    out.flush();
}

template class DEPGRAPH<ATOM>;
template class DEPGRAPH<GATOM>;
