// Dependency graph of a rule program.
//
// DEPGRAPH<ATOM> is the graph over predicates of a non-ground program, DEPGRAPH<GATOM> the
// graph over ground atoms of a ground program. An edge b -> h means that h depends on b (b
// occurs in the body of a rule with h in its head). The constructor finds the strongly
// connected components, numbers them so that a component comes after every component it
// depends on (the grounder's evaluation order), and splits the rules into one TPROGRAM per
// component (exit rules first, then recursive rules) and the constraints into per-component
// lists. A finished graph never changes; the property tests only fill caches.
//
// Nodes are dense integers (predicate index, or ground-atom index); adjacency is a CSR array
// and every search is iterative, so a ground graph with millions of nodes needs no deep call
// stack. The component order and every printed order are fixed by the construction steps
// documented in depgraph.cpp: answer sets and dumps depend on them.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/atom.h"
#include "model/rule.h"

// Construction flags (bits of the constructor's flags argument; other bits are ignored).
// Non-ground graph: a rule is self-recursive when a body atom has the predicate of a head atom
// (without it only when a body atom equals a head atom); ground graph: every rule with a body
// is self-recursive. The non-ground dump then lists components by predicate name.
inline constexpr unsigned long DG_RECURSION_BY_PREDICATE = 1;
// Negative dependencies and those between the head atoms of one rule become edges too.
inline constexpr unsigned long DG_NEGATIVE_DISJUNCTIVE_EDGES = 16;
// The nodes among the literals of each constraint are joined into one component.
inline constexpr unsigned long DG_CONSTRAINTS_IN_GRAPH = 256;
// The constraints are not distributed over the components.
inline constexpr unsigned long DG_NO_COMPONENT_CONSTRAINTS = 4096;
// Components are renumbered so that negative dependencies between components are respected.
inline constexpr unsigned long DG_SPECIAL_ORDERING = 65536;

// Successor lists of a directed multigraph over node numbers 0..size()-1, stored as CSR.
// Each list keeps the order in which its edges were added; parallel edges stay.
class ADJACENCY_LIST {
public:
    ADJACENCY_LIST() = default;
    // Builds the lists over `slots` nodes from (from, to) pairs; a node's successors keep the
    // order of the pairs. Pre: every endpoint < slots.
    ADJACENCY_LIST(unsigned slots, std::vector<std::pair<unsigned, unsigned>> const& edges);

    unsigned size() const { return static_cast<unsigned>(offsets_.empty() ? 0 : offsets_.size() - 1); }
    std::size_t edgeCount() const { return targets_.size(); }
    std::span<unsigned const> successors(unsigned n) const {
        return {targets_.data() + offsets_[n], targets_.data() + offsets_[n + 1]};
    }
    // Writes the matrix of edge counts (row i, column j: edges i -> j, each followed by a blank,
    // a line end after each row) to standard output.
    void printMatrix() const;

private:
    std::vector<std::size_t> offsets_;  // size()+1 entries; list n is targets_[offsets_[n], offsets_[n+1])
    std::vector<unsigned> targets_;
};

template <class A>
class DEPGRAPH {
public:
    static constexpr bool GROUND = std::is_same_v<A, GATOM>;
    using Literal = TLITERAL<A>;
    using Rule = TRULE<A, Literal>;
    using Constraint = TCONSTRAINT<Literal>;
    using Rules = std::vector<Rule>;
    using Constraints = std::vector<Constraint>;
    using Program = TPROGRAM<Rule>;

    // Component number of an atom that is no node (all bits set).
    static constexpr unsigned NO_COMPONENT = ~0u;

    // A dependency that is not (necessarily) an adjacency edge.
    struct EDGE {
        unsigned from;  // negative: the body atom; disjunctive: one head atom
        unsigned to;    // the head atom
        int kind;       // 0 negative dependency, 1 disjunctive dependency
    };

    // Builds the graph of `rules` (every rule has a head; a fact has no body) and places
    // `constraints` (may be empty) into components. Rules and constraints are only read; the
    // graph keeps pointers into `rules` (TPROGRAM, node atoms), so `rules` must stay alive and
    // unmoved for the graph's lifetime. Constraints are copied.
    // A ground graph ends the process through SafeExit(0) when a constraint can never be
    // satisfied (no positive literal and no literal whose atom is a node) while at least one
    // component exists; a non-ground graph drops such a constraint instead (predicates that are
    // no nodes may still have facts there).
    DEPGRAPH(Rules const& rules, Constraints const& constraints, unsigned long flags);
    // The graph points into its rules: a temporary rule vector would leave it dangling.
    DEPGRAPH(Rules&& rules, Constraints const& constraints, unsigned long flags) = delete;
    DEPGRAPH(DEPGRAPH const&) = delete;
    DEPGRAPH& operator=(DEPGRAPH const&) = delete;
    ~DEPGRAPH();

    // --- Structure (fixed after construction) ---------------------------------------------
    unsigned getNumberOfComponents() const {
        return static_cast<unsigned>(componentOffsets_.empty() ? 0 : componentOffsets_.size() - 1);
    }
    // Number of nodes of component c.
    unsigned getComponentSize(unsigned c) const {
        return static_cast<unsigned>(componentOffsets_.at(c + 1) - componentOffsets_[c]);
    }
    // Length of the node table: highest node number entered plus one (empty slots included).
    unsigned getNodeTableSize() const { return static_cast<unsigned>(nodes_.size()); }
    bool isNode(unsigned n) const { return n < nodes_.size() && nodes_[n] != nullptr; }
    // First atom entered for node n (inside the rules, or for a ground-set atom inside its
    // aggregate's set), null when n is no node.
    A const* getNodeAtom(unsigned n) const { return n < nodes_.size() ? nodes_[n] : nullptr; }
    // The nodes of component c in increasing node order.
    std::span<unsigned const> getComponentNodes(unsigned c) const {
        std::size_t const end = componentOffsets_.at(c + 1);
        return {componentNodes_.data() + componentOffsets_[c], componentNodes_.data() + end};
    }
    // Node number -> component; NO_COMPONENT for a slot that holds no node.
    std::vector<unsigned> const& getNodeComponents() const { return nodeComponent_; }
    // Rules of component c: exit rules before the separator, recursive rules from it on.
    Program const& getComponentProgram(unsigned c) const { return programs_.at(c); }
    std::vector<Program> const& getComponentPrograms() const { return programs_; }
    // Constraints placed in component c (copies, input order); always empty when the graph was
    // built with DG_NO_COMPONENT_CONSTRAINTS.
    Constraints const& getComponentConstraints(unsigned c) const;
    // Component c holds a self-recursive rule.
    bool hasSelfRecursiveRule(unsigned c) const { return componentSelfRecursive_.at(c) != 0; }
    // Rule r (position in the rule vector) is self-recursive.
    bool isRuleSelfRecursive(std::size_t r) const { return ruleSelfRecursive_.at(r) != 0; }
    std::vector<EDGE> const& getSpecialEdges() const { return specialEdges_; }
    ADJACENCY_LIST const& getAdjacency() const { return adjacency_; }
    unsigned long getFlags() const { return flags_; }

    // Component of an atom's node (non-ground: the predicate of getNonAggrAtom(atom)). With
    // known == false an atom that is no node gives NO_COMPONENT; with known == true the caller
    // guarantees that it is a node.
    unsigned getAtomComponent(A const& atom, bool known) const;

    // --- Properties (lazily computed, cached) ---------------------------------------------
    // No negative dependency has both ends in component c.
    bool isStratified(unsigned c) const;
    // Some disjunctive dependency has both ends in component c.
    bool isDisjunctive(unsigned c) const;
    // c holds no self-recursive rule and fewer than two nodes, or c is not disjunctive.
    bool isHCF(unsigned c) const;
    // Every component is head-cycle-free (true without components).
    bool isHCF() const;
    // Every component is head-cycle-free and holds no self-recursive rule.
    bool isStronglyHCF() const;
    // Some component holds a self-recursive rule or two or more nodes.
    bool isCyclic() const;
    // Fills the per-component not-stratified and disjunctive arrays (idempotent).
    void computeSpecialEdges() const;

    // Writes the dump of --depgraph to `out`; the adjacency matrix goes to standard output.
    void debug(std::ostream& out) const;

private:
    unsigned insertUnique(A const& atom);
    void readAtomsFromRules(Rules const& rules);
    void buildGraph(Rules const& rules);
    void insertConstraintsIntoGraph(Constraints const& constraints);
    void computeComponents();
    void computeAllComponentSubprograms(Rules const& rules);
    void computeAllComponentConstraints(Constraints const& constraints);
    unsigned literalNode(Literal const& l) const;  // node number of a literal's atom
    void printNode(std::ostream& out, unsigned n) const;
    void addEdge(unsigned from, unsigned to) { pendingEdges_.emplace_back(from, to); }

    unsigned long flags_;
    bool byPredicate_;           // DG_RECURSION_BY_PREDICATE
    bool negativeDisjunctive_;   // DG_NEGATIVE_DISJUNCTIVE_EDGES
    ADJACENCY_LIST adjacency_;
    std::vector<std::pair<unsigned, unsigned>> pendingEdges_;  // adjacency under construction
    std::vector<A const*> nodes_;                 // node table; null = no node
    mutable std::vector<char> notStratified_;     // per component, filled by computeSpecialEdges
    mutable std::vector<char> disjunctive_;       // per component, filled with notStratified_
    mutable bool specialEdgesDone_ = false;
    std::vector<char> componentSelfRecursive_;    // per component
    std::vector<char> ruleSelfRecursive_;         // per rule position
    mutable int cyclic_ = -1, hcf_ = -1, stronglyHcf_ = -1;  // -1 unknown, 0 false, 1 true
    std::vector<EDGE> specialEdges_;
    std::vector<std::size_t> componentOffsets_;   // CSR over componentNodes_
    std::vector<unsigned> componentNodes_;
    std::vector<unsigned> nodeComponent_;
    std::vector<Program> programs_;
    std::vector<Constraints> constraints_;        // empty under DG_NO_COMPONENT_CONSTRAINTS
    Constraints noConstraints_;
};

// --depgraph: builds the four graphs (rules and constraints with flags 17 and 65537, ground
// rules and ground constraints with 16 and 0) and then writes their dumps to standard output.
void testDEPGRAPH(std::vector<TRULE<ATOM, TLITERAL<ATOM>>> const& rules,
                  std::vector<TCONSTRAINT<TLITERAL<ATOM>>> const& constraints,
                  std::vector<TRULE<GATOM, TLITERAL<GATOM>>> const& groundRules,
                  std::vector<TCONSTRAINT<TLITERAL<GATOM>>> const& groundConstraints);

extern template class DEPGRAPH<ATOM>;
extern template class DEPGRAPH<GATOM>;
