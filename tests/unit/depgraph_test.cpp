// Dependency graph: component order, per-component programs and constraints, the property
// tests, a deep ground chain (the searches must not recurse per node) and the dump format.
//
// Predicates and ground atoms live in process-wide tables shared with the other tests, so the
// tests use their own names and compare relative positions, never absolute node numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "model/aggregate.h"
#include "model/depgraph.h"
#include "in_child.h"

namespace {

// An empty argument list builds a propositional atom with a null argument pointer; every atom
// built here is an IDB predicate entered in the shared tables under its name.
ATOM atom(const char* name, std::vector<TERM> args = {}) {
    return args.empty() ? ATOM(name, nullptr, PREDICATE_NAMES::PRED_IDB)
                        : ATOM(name, &args, PREDICATE_NAMES::PRED_IDB);
}
TERM var(unsigned n) { return TERM::variable(n); }
TERM num(int n) { return TERM::integer(n); }

// The second constructor argument is the negation flag: false gives a positive literal and true a
// negated one.
template <class A>
TLITERAL<A> pos(A const& a) { return TLITERAL<A>(a, false); }
template <class A>
TLITERAL<A> neg(A const& a) { return TLITERAL<A>(a, true); }

// The head list becomes the disjunction; an empty body yields a fact, built with the head-only
// constructor.
template <class A>
TRULE<A, TLITERAL<A>> rule(std::vector<A> head, std::vector<TLITERAL<A>> body = {}) {
    TDISJUNCTION<A> h(head.begin(), head.end());
    if (body.empty()) return TRULE<A, TLITERAL<A>>(std::move(h));
    TCONJUNCTION<TLITERAL<A>> b;
    for (auto& l : body) b.add(l);
    return TRULE<A, TLITERAL<A>>(std::move(h), std::move(b));
}

// Builds a constraint from the listed body literals; an empty list gives a constraint with an
// empty body.
template <class A>
TCONSTRAINT<TLITERAL<A>> constraint(std::vector<TLITERAL<A>> body) {
    TCONJUNCTION<TLITERAL<A>> b;
    for (auto& l : body) b.add(l);
    return TCONSTRAINT<TLITERAL<A>>(std::move(b));
}

template <class A>
unsigned comp(DEPGRAPH<A> const& g, A const& a) { return g.getAtomComponent(a, false); }

// The rules of a component's program as text, "|" between exit and recursive rules.
template <class G>
std::string programText(G const& g, unsigned c) {
    // Prints the first head atom of each rule in order, and rules from the separator index on are
    // the recursive ones. So "dgo_q |" is one exit rule and "| dgn_a dgn_b " is two recursive
    // rules. Only the first head atom appears, so a disjunctive rule shows the same text in each
    // of its components.
    std::ostringstream out;
    auto const& p = g.getComponentProgram(c);
    for (std::size_t i = 0; i < p.rules.size(); ++i) {
        if (i == p.separator) out << "| ";
        auto const* h = p.rules[i]->getHead();
        out << (*h)[0] << ' ';
    }
    // A separator equal to the rule count means every rule is an exit rule, so the bar comes last;
    // a component without rules gives just "|".
    if (p.separator == p.rules.size()) out << "|";
    return out.str();
}

TEST(DepgraphOrder, NegativeDependencyIsHonouredOnlyBySpecialOrdering) {
    // q :- r.   p :- not q.     (registered in the order q, r, p)
    ATOM q = atom("dgo_q"), r = atom("dgo_r"), p = atom("dgo_p");
    std::vector<RULE> rules{rule<ATOM>({q}, {pos(r)}), rule<ATOM>({p}, {neg(q)})};
    std::vector<CONSTRAINT> none;

    // Without special ordering the negation adds no edge, so p is unconnected to q and lands in
    // component 0, ahead of the atom it negates; r still precedes q through the positive edge.
    DEPGRAPH<ATOM> plain(rules, none, DG_RECURSION_BY_PREDICATE);
    ASSERT_EQ(plain.getNumberOfComponents(), 3u);
    EXPECT_EQ(comp(plain, p), 0u);
    EXPECT_EQ(comp(plain, r), 1u);
    EXPECT_EQ(comp(plain, q), 2u);

    // Special ordering moves q's component ahead of p's because of the negated literal, giving the
    // order r, q, p.
    DEPGRAPH<ATOM> ordered(rules, none, DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
    EXPECT_EQ(comp(ordered, r), 0u);
    EXPECT_EQ(comp(ordered, q), 1u);
    EXPECT_EQ(comp(ordered, p), 2u);
    EXPECT_EQ(programText(ordered, 1), "dgo_q |");
    EXPECT_EQ(programText(ordered, 0), "|");  // r has no rule

    // The negative dependency becomes an edge: q before p in any case.
    DEPGRAPH<ATOM> withNeg(rules, none, DG_NEGATIVE_DISJUNCTIVE_EDGES);
    EXPECT_LT(comp(withNeg, q), comp(withNeg, p));
    EXPECT_LT(comp(withNeg, r), comp(withNeg, q));
}

TEST(DepgraphOrder, DependentComponentsComeLaterAndNodesListed) {
    // a :- b.  b :- a.  c :- a.  d :- c, not e.  e.
    ATOM a = atom("dgn_a"), b = atom("dgn_b"), c = atom("dgn_c"), d = atom("dgn_d"), e = atom("dgn_e");
    std::vector<RULE> rules{rule<ATOM>({a}, {pos(b)}), rule<ATOM>({b}, {pos(a)}), rule<ATOM>({c}, {pos(a)}),
                            rule<ATOM>({d}, {pos(c), neg(e)}), rule<ATOM>({e})};
    // Under each flag set tried here, the positive cycle between a and b forms one component that
    // precedes c and d, and its nodes are listed a first, then b.
    for (unsigned long flags : {0ul, 1ul, 65537ul, 16ul}) {
        SCOPED_TRACE(flags);
        DEPGRAPH<ATOM> g(rules, {}, flags);
        unsigned ca = comp(g, a);
        EXPECT_EQ(comp(g, b), ca);
        EXPECT_LT(ca, comp(g, c));
        EXPECT_LT(comp(g, c), comp(g, d));
        auto nodes = g.getComponentNodes(ca);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0], a.getIndex());
        EXPECT_EQ(nodes[1], b.getIndex());
        // Both rules of {a, b} are recursive there; c's rule is an exit rule of c.
        EXPECT_EQ(programText(g, ca), "| dgn_a dgn_b ");
        EXPECT_EQ(programText(g, comp(g, c)), "dgn_c |");
    }
    // Special ordering puts e (negated in d's rule) before d even though nothing else does.
    DEPGRAPH<ATOM> g(rules, {}, 65537);
    EXPECT_LT(comp(g, e), comp(g, d));
}

TEST(DepgraphOrder, DisjunctiveHeadsJoinOnlyWithFlag16) {
    // a v b :- c.
    ATOM a = atom("dgd_a"), b = atom("dgd_b"), c = atom("dgd_c");
    std::vector<RULE> rules{rule<ATOM>({a, b}, {pos(c)})};
    // Without flag 16 the two head atoms of one rule stay in separate components, and the rule is
    // an exit rule of both.
    DEPGRAPH<ATOM> plain(rules, {}, 0);
    EXPECT_NE(comp(plain, a), comp(plain, b));
    EXPECT_EQ(programText(plain, comp(plain, a)), "dgd_a |");
    EXPECT_EQ(programText(plain, comp(plain, b)), "dgd_a |");  // the same rule, exit in both
    // The head pair is recorded instead as two special edges of kind 1, the first from a to b and
    // the second from b. referenceComponents only takes kind 0 edges into its ordering.
    auto const& edges = plain.getSpecialEdges();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].from, a.getIndex());
    EXPECT_EQ(edges[0].to, b.getIndex());
    EXPECT_EQ(edges[0].kind, 1);
    EXPECT_EQ(edges[1].from, b.getIndex());
    EXPECT_EQ(edges[1].kind, 1);

    // Flag 16 joins the head atoms into one component, and that component then counts as
    // disjunctive.
    DEPGRAPH<ATOM> joined(rules, {}, 16);
    EXPECT_EQ(comp(joined, a), comp(joined, b));
    EXPECT_TRUE(joined.isDisjunctive(comp(joined, a)));
}

TEST(DepgraphOrder, SelfRecursionAndAggregates) {
    ATOM p = atom("dgs_p", {var(0)}), q = atom("dgs_q", {var(0)}), pY = atom("dgs_p", {var(1)});
    // p(X) :- q(X), p(Y).  Recursive; self-recursive only by predicate.
    std::vector<RULE> rules{rule<ATOM>({p}, {pos(q), pos(pY)})};
    // By predicate, p(Y) in the body matches the predicate of the head, so the rule is
    // self-recursive and the graph is cyclic.
    DEPGRAPH<ATOM> byPred(rules, {}, DG_RECURSION_BY_PREDICATE);
    EXPECT_TRUE(byPred.isRuleSelfRecursive(0));
    EXPECT_TRUE(byPred.isCyclic());
    EXPECT_EQ(programText(byPred, comp(byPred, p)), "| dgs_p(_0) ");
    // With flags 0 the rule is not self-recursive and the graph is acyclic, yet the component
    // program still lists the rule after the separator, as in the by-predicate graph.
    DEPGRAPH<ATOM> exact(rules, {}, 0);
    EXPECT_FALSE(exact.isRuleSelfRecursive(0));
    EXPECT_FALSE(exact.isCyclic());  // one node, no self-recursive rule: acyclic
    EXPECT_EQ(programText(exact, comp(exact, p)), "| dgs_p(_0) ");

    // s(X) :- t(X), 0 <= #count{Y : s(Y)} <= 5.  The aggregate makes an edge but never a
    // recursive rule.
    ATOM s = atom("dgs_s", {var(0)}), t = atom("dgs_t", {var(0)}), sY = atom("dgs_s", {var(1)});
    CONJUNCTION inner;
    inner.add(pos(sY));
    // A count over Y whose inner conjunction is s(Y), with the bounds 0 and 5 given as guards
    // below.
    auto fn = AGGREGATEFUNCTION::create(AGGR_COUNT, {var(1)}, inner);
    auto agg = std::make_unique<AGGREGATEATOM>(std::move(fn), AGGREGATEATOM::GUARD{num(0), true},
                                               AGGREGATEATOM::GUARD{num(5), true}, false);
    // The aggregate is wrapped in an ordinary atom named "#count" so that it can sit in a rule
    // body.
    ATOM count("#count", std::move(agg));
    std::vector<RULE> aggRules{rule<ATOM>({s}, {pos(t), pos(count)})};
    DEPGRAPH<ATOM> g(aggRules, {}, DG_RECURSION_BY_PREDICATE);
    EXPECT_EQ(comp(g, count), comp(g, s));  // an aggregate stands for its inner atom
    EXPECT_EQ(programText(g, comp(g, s)), "dgs_s(_0) |");
    EXPECT_TRUE(g.isRuleSelfRecursive(0));  // same predicate in the aggregate
}

// One row of the property table: the program text only labels the trace, the flags go to the
// graph, and the three bools are the expected answers.
struct PropertyCase {
    const char* program;
    std::vector<RULE> rules;
    unsigned long flags;
    bool hcf, stronglyHcf, cyclic;
};

TEST(DepgraphProperties, WholeGraphTests) {
    ATOM a = atom("dgp_a"), b = atom("dgp_b"), c = atom("dgp_c");
    ATOM p1 = atom("dgp_p", {num(1)}), p2 = atom("dgp_p", {num(2)});
    ATOM pX = atom("dgp_p", {var(0)}), pY = atom("dgp_p", {var(1)});
    // Read from the rows: "a :- not a" keeps isHCF true but makes isStronglyHCF false, and a
    // positive cycle alone keeps both true. Only the row with the disjunctive head a v b inside
    // the cycle a, b makes isHCF false.
    std::vector<PropertyCase> cases = {
        {"(empty)", {}, 1, true, true, false},
        {"a :- b.", {rule<ATOM>({a}, {pos(b)})}, 1, true, true, false},
        {"a :- not a.", {rule<ATOM>({a}, {neg(a)})}, 0, true, false, true},
        {"a :- b. b :- a.", {rule<ATOM>({a}, {pos(b)}), rule<ATOM>({b}, {pos(a)})}, 0, true, true, true},
        {"a :- b. b :- a. (by predicate)", {rule<ATOM>({a}, {pos(b)}), rule<ATOM>({b}, {pos(a)})}, 1,
         true, true, true},
        {"p(1) v p(2).", {rule<ATOM>({p1, p2})}, 1, true, true, false},
        {"p(X) :- p(Y). (by predicate)", {rule<ATOM>({pX}, {pos(pY)})}, 1, true, false, true},
        {"a v b :- c. a :- b. b :- a.",
         {rule<ATOM>({a, b}, {pos(c)}), rule<ATOM>({a}, {pos(b)}), rule<ATOM>({b}, {pos(a)})}, 0,
         false, false, true},
        {"a v b :- c.", {rule<ATOM>({a, b}, {pos(c)})}, 0, true, true, false},
    };
    for (auto const& k : cases) {
        SCOPED_TRACE(k.program);
        DEPGRAPH<ATOM> g(k.rules, {}, k.flags);
        EXPECT_EQ(g.isHCF(), k.hcf);
        EXPECT_EQ(g.isStronglyHCF(), k.stronglyHcf);
        EXPECT_EQ(g.isCyclic(), k.cyclic);
        EXPECT_EQ(g.isHCF(), k.hcf);  // cached answer
    }
}

TEST(DepgraphProperties, StratifiedAndDisjunctivePerComponent) {
    ATOM a = atom("dgq_a"), b = atom("dgq_b"), c = atom("dgq_c");
    // a :- not b.  b :- not a.  c v c2 :- a.
    ATOM c2 = atom("dgq_c2");
    std::vector<RULE> rules{rule<ATOM>({a}, {neg(b)}), rule<ATOM>({b}, {neg(a)}), rule<ATOM>({c, c2}, {pos(a)})};
    // With negative edges, the mutual negation of a and b forms one unstratified, non-disjunctive
    // component. The component holding c is disjunctive and stratified, and it comes later because
    // its rule depends on a.
    DEPGRAPH<ATOM> g(rules, {}, DG_NEGATIVE_DISJUNCTIVE_EDGES);
    unsigned ab = comp(g, a), cc = comp(g, c);
    EXPECT_EQ(comp(g, b), ab);
    EXPECT_FALSE(g.isStratified(ab));
    EXPECT_FALSE(g.isDisjunctive(ab));
    EXPECT_TRUE(g.isStratified(cc));
    EXPECT_TRUE(g.isDisjunctive(cc));
    EXPECT_LT(ab, cc);
    // Without flag 16 the negative cycle is no component; each part is stratified.
    DEPGRAPH<ATOM> plain(rules, {}, 0);
    EXPECT_NE(comp(plain, a), comp(plain, b));
    EXPECT_TRUE(plain.isStratified(comp(plain, a)));
}

TEST(DepgraphConstraints, PlacedInHighestComponentInInputOrder) {
    // b :- a.  c :- b.   constraints: ":- a, c."  ":- b, x."  ":- c, not x."  ":- not x."
    ATOM a = atom("dgc_a"), b = atom("dgc_b"), c = atom("dgc_c"), x = atom("dgc_x");
    std::vector<RULE> rules{rule<ATOM>({b}, {pos(a)}), rule<ATOM>({c}, {pos(b)})};
    std::vector<CONSTRAINT> cs{constraint<ATOM>({pos(a), pos(c)}), constraint<ATOM>({pos(b), pos(x)}),
                               constraint<ATOM>({pos(c), neg(x)}), constraint<ATOM>({neg(x)})};
    // With these flags a constraint goes to the highest component among its positive literals,
    // here c's, and placed constraints keep input order. A constraint whose atom x heads no rule
    // has no component for it and is dropped.
    DEPGRAPH<ATOM> g(rules, cs, 1);
    unsigned cc = comp(g, c);
    auto const& placed = g.getComponentConstraints(cc);
    ASSERT_EQ(placed.size(), 2u);  // ":- b, x." dropped; ":- not x." dropped without ending the run
    EXPECT_EQ(placed[0].size(), 2u);
    EXPECT_EQ(placed[1].size(), 2u);
    // The second placed constraint is ":- c, not x.", with its negated x kept in second place.
    EXPECT_TRUE(placed[1][1].isNegative());
    unsigned total = 0;
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k) total += g.getComponentConstraints(k).size();
    EXPECT_EQ(total, 2u);
    // x heads no rule and occurs only in constraints, so it has no component.
    EXPECT_EQ(comp(g, x), DEPGRAPH<ATOM>::NO_COMPONENT);

    // This flag keeps constraints out of the components even when they could be placed.
    DEPGRAPH<ATOM> none(rules, cs, 1 | DG_NO_COMPONENT_CONSTRAINTS);
    EXPECT_TRUE(none.getComponentConstraints(comp(none, c)).empty());

    // Flag 256 joins a and c through the constraint ":- a, c.".
    DEPGRAPH<ATOM> joined(rules, cs, DG_CONSTRAINTS_IN_GRAPH);
    EXPECT_EQ(comp(joined, a), comp(joined, c));
    EXPECT_EQ(comp(joined, a), comp(joined, b));
}

TEST(DepgraphConstraintsDeathTest, GroundConstraintWithoutPositiveLiteralEndsRun) {
    GATOM ga(atom("dge_a")), gb(atom("dge_b")), gx(atom("dge_x"));
    std::vector<GRULE> rules{rule<GATOM>({ga}, {pos(gb)})};
    // ":- x." with x in no rule is dropped.
    std::vector<GCONSTRAINT> dropped{constraint<GATOM>({pos(gx)})};
    DEPGRAPH<GATOM> g(rules, dropped, 0);
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k) EXPECT_TRUE(g.getComponentConstraints(k).empty());
    // Without any component nothing is looked at.
    std::vector<GCONSTRAINT> fatal{constraint<GATOM>({neg(gx)})};
    std::vector<GRULE> noRules;
    // With no rules the graph has no components, so the constraint without a positive literal is
    // never examined and nothing ends the run.
    DEPGRAPH<GATOM> empty(noRules, fatal, 0);
    EXPECT_EQ(empty.getNumberOfComponents(), 0u);
    // Once components exist, a ground constraint lacking a positive literal ends the process with
    // code 0. EXPECT_EXIT runs the construction in a child, and a constraint with an empty body
    // behaves the same.
    EXPECT_EXIT({ DEPGRAPH<GATOM> d(rules, fatal, 0); }, ::testing::ExitedWithCode(0), "");
    std::vector<GCONSTRAINT> emptyBody{constraint<GATOM>({})};
    EXPECT_EXIT({ DEPGRAPH<GATOM> d(rules, emptyBody, 0); }, ::testing::ExitedWithCode(0), "");
}

TEST(DepgraphGround, AggregateSetAtomsBecomeNodes) {
    // ground: h :- 0 <= #count{<1,e(1)>} <= 1.   e(1) occurs only in the set.
    GATOM h(atom("dgg_h")), e(atom("dgg_e", {num(1)}));
    CONJUNCTION inner;
    inner.add(pos(atom("dgg_e", {var(0)})));
    auto fn = AGGREGATEFUNCTION::create(AGGR_COUNT, {var(0)}, inner);
    // The ground set entry pairs the tuple <1> with e(1). That atom occurs in no rule, yet the
    // graph makes it a node ordered before the aggregate, which in turn precedes h.
    fn->getOwnGroundSet().add({num(1)}, e);
    auto agg = std::make_unique<AGGREGATEATOM>(std::move(fn), AGGREGATEATOM::GUARD{num(0), true},
                                               AGGREGATEATOM::GUARD{num(1), true}, false);
    GATOM ga(ATOM("#count", std::move(agg)));
    std::vector<GRULE> rules{rule<GATOM>({h}, {pos(ga)})};
    DEPGRAPH<GATOM> g(rules, {}, 0);
    ASSERT_TRUE(g.isNode(e.getIndex()));
    EXPECT_LT(comp(g, e), comp(g, ga));
    EXPECT_LT(comp(g, ga), comp(g, h));
    EXPECT_EQ(programText(g, comp(g, h)), "dgg_h |");  // aggregates never make a rule recursive
}

// Builds the chain atoms[i] :- atoms[i - 1] over one million ground atoms, deep enough that a
// search recursing once per node would exhaust the stack.
void millionNodeChain() {
    constexpr int n = 1000000;
    std::vector<GATOM> atoms;
    atoms.reserve(n);
    for (int i = 0; i < n; ++i) atoms.emplace_back(atom("dgchain", {num(i)}));
    std::vector<GRULE> rules;
    rules.reserve(n);
    for (int i = 1; i < n; ++i) rules.push_back(rule<GATOM>({atoms[i]}, {pos(atoms[i - 1])}));
    {
        // The chain is acyclic, so each atom is its own component, numbered along the chain from 0
        // to n - 1. The inner scope frees this graph before the second one is built.
        DEPGRAPH<GATOM> chain(rules, {}, 0);
        ASSERT_EQ(chain.getNumberOfComponents(), unsigned(n));
        EXPECT_EQ(comp(chain, atoms[0]), 0u);
        EXPECT_EQ(comp(chain, atoms[n / 2]), unsigned(n / 2));
        EXPECT_EQ(comp(chain, atoms[n - 1]), unsigned(n - 1));
        EXPECT_FALSE(chain.isCyclic());
    }
    // The rule atoms[0] :- atoms[n - 1] closes the cycle, giving one component of n nodes with
    // every rule after separator 0. isHCF stays true because no head is disjunctive.
    rules.push_back(rule<GATOM>({atoms[0]}, {pos(atoms[n - 1])}));  // close the cycle
    DEPGRAPH<GATOM> cycle(rules, {}, 0);
    ASSERT_EQ(cycle.getNumberOfComponents(), 1u);
    EXPECT_EQ(cycle.getComponentSize(0), unsigned(n));
    EXPECT_EQ(cycle.getComponentProgram(0).separator, 0u);  // every rule recursive
    EXPECT_TRUE(cycle.isCyclic());
    EXPECT_TRUE(cycle.isHCF());
}

// In a child: the million ground atoms stay out of the table of this process.
TEST(DepgraphGround, MillionNodeChainNeedsNoDeepRecursion) {
    testsupport::ExpectInChild(millionNodeChain);
}

// The component numbering written directly as the recursive search it must equal (fine for
// small graphs), used to cross-check the iterative search on random programs.
struct ReferenceScc {
    // Tarjan's search over an adjacency list held by reference, which must outlive the object.
    // Entries with a zero marked flag are searched but get no component number (comp stays ~0u),
    // and each one shifts later numbers down by one. Marked components are thus numbered 0, 1, …
    // in the order they finish.
    std::vector<std::vector<unsigned>> const& adj;
    std::vector<char> marked;
    std::vector<unsigned> num, low, comp, stack;
    std::vector<char> onStack;
    // Edges leaving the current component: tree edges into a component root, and edges to earlier
    // nodes no longer on the stack. referenceComponents uses them to connect components.
    std::vector<std::pair<unsigned, unsigned>> weak;
    // count ends one above the highest number given to a marked component, so it is the number of
    // marked components.
    unsigned counter = 0, found = 0, unmarked = 0, count = 0;

    ReferenceScc(std::vector<std::vector<unsigned>> const& a, std::vector<char> m)
        : adj(a), marked(std::move(m)), num(a.size(), 0), low(a.size(), 0), comp(a.size(), ~0u),
          onStack(a.size(), 0) {
        for (unsigned n = 0; n < adj.size(); ++n)
            if (!num[n]) dfs(n);
    }
    bool dfs(unsigned v) {
        // Numbers start at 1, so num 0 means unvisited.
        num[v] = low[v] = ++counter;
        stack.push_back(v);
        onStack[v] = 1;
        for (unsigned w : adj[v]) {
            if (!num[w]) {
                if (dfs(w)) weak.emplace_back(v, w);
                low[v] = std::min(low[v], low[w]);
            } else if (num[w] < num[v] && onStack[w] && num[w] < low[v]) {
                low[v] = num[w];
            } else if (num[w] < num[v] && !onStack[w] && num[w] < low[v]) {
                weak.emplace_back(v, w);
            }
        }
        // v is not a root, so its nodes stay on the stack for the ancestor that roots their
        // component.
        if (low[v] != num[v]) return false;
        ++found;
        unsigned x;
        do {
            x = stack.back();
            stack.pop_back();
            onStack[x] = 0;
            if (marked[x]) {
                comp[x] = found - 1 - unmarked;
                count = std::max(count, comp[x] + 1);
            } else {
                ++unmarked;
            }
        } while (x != v);
        return true;
    }
};

// Renumbering of a list of groups: the k-th listed component gets C - 1 - k.
std::vector<unsigned> renumberByList(std::vector<unsigned> const& group, unsigned C, bool highFirst) {
    // Lists components group by group in rising group number; within a group they go in rising
    // order or, with highFirst, falling. The k-th listed gets C - 1 - k. Example: C = 3, group =
    // {1, 0, 1}, highFirst false lists 1, then 0 and 2, so renumber = {1, 2, 0}.
    std::vector<unsigned> renumber(C);
    unsigned k = 0, groups = 0;
    for (unsigned g : group) groups = std::max(groups, g + 1);
    for (unsigned g = 0; g < groups; ++g)
        for (unsigned i = 0; i < C; ++i) {
            unsigned c = highFirst ? C - 1 - i : i;
            if (group[c] == g) renumber[c] = C - 1 - k++;
        }
    return renumber;
}

template <class G>
std::vector<unsigned> referenceComponents(G const& g) {
    // Rebuilds the adjacency over the whole node table, marking only the entries the graph reports
    // as nodes.
    unsigned const n = g.getNodeTableSize();
    std::vector<std::vector<unsigned>> adj(n);
    std::vector<char> marked(n);
    for (unsigned v = 0; v < n; ++v) {
        marked[v] = g.isNode(v);
        for (unsigned w : g.getAdjacency().successors(v)) adj[v].push_back(w);
    }
    ReferenceScc scc(adj, marked);
    unsigned const C = scc.count;
    std::vector<unsigned> comp = scc.comp;
    // Groups of components connected by the reported edges.
    std::vector<std::vector<unsigned>> undirected(C);
    for (auto [v, w] : scc.weak) {
        undirected[comp[v]].push_back(comp[w]);
        undirected[comp[w]].push_back(comp[v]);
    }
    // On an undirected edge list each search result is one connected group of components, and
    // renumbering then lists the groups in the order that search finished them.
    ReferenceScc groups(undirected, std::vector<char>(C, 1));
    auto renumber = renumberByList(groups.comp, C, false);
    for (auto& c : comp)
        if (c != ~0u) c = renumber[c];
    // Special ordering adds kind 0 special edges between distinct components, skipping any pair
    // already linked in either direction. Only if an edge was added are the component graph and
    // the weak edges searched again, with the renumbering listed highest first.
    if (g.getFlags() & DG_SPECIAL_ORDERING) {
        std::vector<std::vector<unsigned>> cg(C);
        bool added = false;
        for (auto const& e : g.getSpecialEdges()) {
            if (e.kind != 0) continue;
            unsigned a = comp[e.from], b = comp[e.to];
            auto has = [&](unsigned x, unsigned y) {
                return std::find(cg[x].begin(), cg[x].end(), y) != cg[x].end();
            };
            if (a == b || has(a, b) || has(b, a)) continue;
            cg[a].push_back(b);
            added = true;
        }
        if (added) {
            for (auto [v, w] : scc.weak) cg[comp[v]].push_back(comp[w]);
            ReferenceScc order(cg, std::vector<char>(C, 1));
            auto again = renumberByList(order.comp, C, true);
            for (auto& c : comp)
                if (c != ~0u) c = again[c];
        }
    }
    return comp;
}

// A linear congruential generator with a fixed seed makes the 400 rounds reproducible; unsigned
// arithmetic wraps modulo 2^32, and the high bits give each draw.
TEST(DepgraphOrder, IterativeSearchMatchesRecursiveDefinitionOnRandomPrograms) {
    std::vector<ATOM> atoms;
    for (int i = 0; i < 9; ++i) atoms.push_back(atom(("dgr_" + std::to_string(i)).c_str()));
    unsigned seed = 12345;
    auto rnd = [&](unsigned m) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % m;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<RULE> rules;
        // Each round has 1 to 8 rules over 9 atoms. About one head in four gets a second atom,
        // bodies have 0 to 3 literals, and about one literal in three is negated.
        unsigned const nrules = 1 + rnd(8);
        for (unsigned r = 0; r < nrules; ++r) {
            std::vector<ATOM> head{atoms[rnd(9)]};
            if (rnd(4) == 0) head.push_back(atoms[rnd(9)]);
            std::vector<LITERAL> body;
            for (unsigned b = rnd(4); b > 0; --b) body.push_back(LITERAL(atoms[rnd(9)], rnd(3) == 0));
            rules.push_back(rule<ATOM>(head, body));
        }
        // Each round is checked under every flag set, comparing the whole per-node component
        // vector, non-node entries included.
        for (unsigned long flags : {0ul, 1ul, 16ul, 65536ul, 65537ul}) {
            DEPGRAPH<ATOM> g(rules, {}, flags);
            auto want = referenceComponents(g);
            ASSERT_EQ(g.getNodeComponents(), want) << "round " << round << " flags " << flags;
        }
    }
}

// Rows of zeros except the given (row, column, count) entries, as printMatrix writes them.
std::string matrix(unsigned n, std::vector<std::tuple<unsigned, unsigned, unsigned>> const& cells) {
    // Row i holds the edge counts from node i to each column, with each number followed by a space
    // and each row by a newline; unlisted cells are zero.
    std::vector<unsigned> m(std::size_t(n) * n, 0);
    for (auto [i, j, k] : cells) m[std::size_t(i) * n + j] = k;
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = 0; j < n; ++j) s += std::to_string(m[std::size_t(i) * n + j]) + " ";
        s += "\n";
    }
    return s;
}

TEST(DepgraphDump, Format) {
    // p(X) :- q(X).  p(X) :- q(X), r.  :- p(X), not r.
    ATOM p = atom("dgf_p", {var(0)}), q = atom("dgf_q", {var(0)}), r = atom("dgf_r");
    std::vector<RULE> rules{rule<ATOM>({p}, {pos(q)}), rule<ATOM>({p}, {pos(q), pos(r)})};
    std::vector<CONSTRAINT> cs{constraint<ATOM>({pos(p), neg(r)})};
    // r is the newest entry of the shared table, so the dump covers R + 1 atoms, those of other
    // tests included.
    unsigned P = p.getIndex(), Q = q.getIndex(), R = r.getIndex(), N = R + 1;
    DEPGRAPH<ATOM> g(rules, cs, DG_RECURSION_BY_PREDICATE);
    testing::internal::CaptureStdout();
    g.debug(std::cout);
    std::string got = testing::internal::GetCapturedStdout();
    // Two rules have q in the body and p in the head, so cell (Q, P) holds 2, and r gives 1. The
    // constraint adds no edge but is listed under p's component, and components print from 1 in
    // the order r, q, p.
    std::string want = "DEPGRAPH: (" + std::to_string(N) + " atoms, 3 components)\n"
                       "DEPGRAPH::isCyclic() : false\n"
                       "DEPGRAPH::isHCF() : true\n"
                       "DEPGRAPH::isStronglyHCF() : true\n"
                       "\n"
                       "dgf_p(_0) dgf_q(_0) dgf_r \n" +
                       matrix(N, {{Q, P, 2}, {R, P, 1}}) +
                       "\n"
                       "COMPONENT 1:  hcf  strongly hcf  acyclic\n"
                       "   { dgf_r }\n"
                       "COMPONENT 2:  hcf  strongly hcf  acyclic\n"
                       "   { dgf_q }\n"
                       "COMPONENT 3:  hcf  strongly hcf  acyclic\n"
                       "   { dgf_p }\n"
                       "   dgf_p(_0) :- dgf_q(_0).\n"
                       "   dgf_p(_0) :- dgf_q(_0), dgf_r.\n"
                       "   :- dgf_p(_0), not dgf_r.\n";
    EXPECT_EQ(got, want);

    // With flag 16 the property lines go, components show stratification and disjunction, and
    // nodes print as atoms.
    DEPGRAPH<ATOM> g16(rules, cs, DG_NEGATIVE_DISJUNCTIVE_EDGES);
    testing::internal::CaptureStdout();
    g16.debug(std::cout);
    got = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got.find("isCyclic"), std::string::npos);
    EXPECT_NE(got.find("COMPONENT 3:  stratified  not disjunctive\n   { dgf_p(_0) }\n"), std::string::npos);
}

TEST(DepgraphDump, EmptyProgram) {
    std::vector<RULE> noRules;
    // An empty program gives zero atoms and zero components, all three whole-graph properties
    // hold, and nothing follows except blank lines.
    DEPGRAPH<ATOM> g(noRules, {}, 0);
    testing::internal::CaptureStdout();
    g.debug(std::cout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DEPGRAPH: (0 atoms, 0 components)\n"
              "DEPGRAPH::isCyclic() : false\n"
              "DEPGRAPH::isHCF() : true\n"
              "DEPGRAPH::isStronglyHCF() : true\n"
              "\n\n\n");
}

}  // namespace
