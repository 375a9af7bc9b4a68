// Translation of SQL query blocks into rules.
//
// While a SELECT block is read, its FROM items register their correlations;
// when the block ends, its select list and its WHERE clause are bound: every
// column (correlation, attribute) gets a variable, and each "=" gives the two
// columns one variable. The rule's head lists the variables of the select
// items; its body has one atom per FROM item (a relation without declared
// attributes only when some column refers to it), with the column variables
// at the positions of their attributes and fresh variables elsewhere.
//
// Variables are numbered per block in the order their columns are met;
// unification renumbers, so numbers may be left unused. The rule model indexes
// substitution arrays by variable number, so a rule whose numbers reach the
// limit is renumbered densely, and one with more distinct variables than the
// limit is refused.
#include "frontends/sql/translate.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "base/exit.h"
#include "input/builders.h"
#include "input/parse_state.h"
#include "model/rule.h"
#include "model/term.h"

std::string SQL_Interesting_Predicate;

namespace {

// The value of one column of one correlation in the current block.
struct Binding {
    unsigned variable = 0;
    bool isVariable = true;   // constants have no source in the supported subset
    // Makes this binding and `other` equal throughout the block.
    void unify(const Binding& other);
};

// Returned by a failed lookup; no caller writes through it.
Binding dummyBinding;

// correlation -> attribute -> binding, both in byte order.
class Bindings : public std::map<std::string, std::map<std::string, Binding>> {
public:
    // (found, binding); (false, the dummy binding) when either name is absent.
    std::pair<bool, Binding*> lookup(const std::string& correlation, const std::string& attribute) {
        auto c = find(correlation);
        if (c == end()) return {false, &dummyBinding};
        auto a = c->second.find(attribute);
        if (a == c->second.end()) return {false, &dummyBinding};
        return {true, &a->second};
    }
    // Enters a binding; an attribute already bound is unified with it instead.
    void insert(const std::string& correlation, const std::string& attribute, const Binding& b) {
        auto [it, fresh] = (*this)[correlation].emplace(attribute, b);
        if (!fresh) it->second.unify(b);
    }
    // Every binding with variable `variable` becomes `b`.
    void setTo(unsigned variable, const Binding& b) {
        for (auto& [c, attributes] : *this)
            for (auto& [a, binding] : attributes)
                if (binding.isVariable && binding.variable == variable) binding = b;
    }
};

// A source of names: prefix and counter.
struct NameSource {
    std::string prefix;
    unsigned counter = 0;
    std::string next() { return prefix + std::to_string(counter++); }
};

// Everything one SQL file's translation works on.
struct TranslationState {
    Bindings current_bindings;
    std::vector<Binding*> head_arguments;   // into current_bindings, select-list order
    std::map<std::string, std::string> correlations;            // correlation -> relation
    std::multimap<std::string, std::string> correlations_reverse; // relation -> correlations
    std::map<std::string, std::vector<std::string>> sql_schemata;  // relation -> attributes
    std::multimap<std::string, std::string> attribute_affiliations; // attribute -> relations
    std::list<std::string> querynames;      // front: the predicate being defined
    NameSource predicate_names{"sql2qv__intern"};
    NameSource variable_names{"X"};
};

std::unique_ptr<TranslationState> state;

TranslationState& S() {
    if (!state) InternalError("SQL translation state outside an SQL file");
    return *state;
}

// Messages that show the line the SQL lexer has reached.
std::ostream& atStatement() { return std::cerr << "In statement ending at line " << parser_line << ":\n"; }
std::ostream& atLine() { return std::cerr << "At line " << parser_line << ":\n"; }

// Ends the process with `line` under the statement header.
[[noreturn]] void refuse(const std::string& line, int status) {
    std::cout.flush();
    atStatement() << line << "\n";
    std::cerr.flush();
    SafeExit(status);
}

void Binding::unify(const Binding& other) {
    if (variable == other.variable) return;
    const unsigned old = variable;
    const Binding target = other;   // `other` may be rewritten by setTo
    *this = target;
    S().current_bindings.setTo(old, target);
}

// The correlations of `relation` in the block, in registration order.
std::vector<std::string> correlationsOf(const std::string& relation) {
    std::vector<std::string> out;
    auto [b, e] = S().correlations_reverse.equal_range(relation);
    for (auto it = b; it != e; ++it) out.push_back(it->second);
    return out;
}

void listRelation(const std::string& relation, const std::vector<std::string>& correlations) {
    std::cerr << "       Relation:\n         " << relation << "\n       Correlation(s):\n";
    for (const std::string& c : correlations) std::cerr << "         " << c << "\n";
}

// The correlation of a column written without one.
std::string infer_correlation_from_attribute(const std::string& attribute) {
    TranslationState& s = S();
    auto [first, last] = s.attribute_affiliations.equal_range(attribute);
    if (first == last) {
        std::cerr << "Error: reference to undefined attribute '" << attribute << "'\n";
        SafeExit(1);
    }
    auto candidate = first;
    while (candidate != last && s.correlations_reverse.count(candidate->second) == 0) ++candidate;
    if (candidate == last) {
        atLine() << "Error: Attribute '" << attribute << "' doesn't occur in any active relation\n";
        SafeExit(2);
    }
    const std::string relation = candidate->second;
    const std::vector<std::string> mine = correlationsOf(relation);
    const std::string& result = mine.front();
    int status = 0;
    if (mine.size() > 1) {
        atStatement() << "Error: Attribute '" << attribute << "' is ambiguous.\n"
                      << "       There are several Correlation names for a matching relation\n"
                      << "       You'll have to qualify the attribute.\n"
                      << "       Relation:\n         " << relation << "\n       Correlations:\n";
        for (const std::string& c : mine) std::cerr << "         " << c << "\n";
        status = 1;
    }
    bool listed = false;
    for (auto other = std::next(candidate); other != last; ++other) {
        std::vector<std::string> theirs = correlationsOf(other->second);
        if (theirs.empty()) continue;
        if (!listed) {
            if (status != 0) {
                std::cerr << "       There are even other relations having the same attribute:\n";
            } else {
                atStatement() << "Error: Attribute '" << attribute << "' is ambiguous.\n"
                              << "       You'd better qualifiy it.\n"
                              << "       Candidate relations/correlations are:\n";
            }
            listRelation(relation, {result});
            listed = true;
            if (status == 0) status = 2;
        }
        listRelation(other->second, theirs);
    }
    if (status != 0) {
        std::cerr.flush();
        SafeExit(status);
    }
    return result;
}

// The binding of column (correlation, attribute), made when new.
Binding* bindColumn(const SSC_RelSpec& column) {
    TranslationState& s = S();
    std::string correlation = column.correlation;
    if (correlation.empty()) correlation = infer_correlation_from_attribute(column.attribute);
    auto c = s.correlations.find(correlation);
    if (c == s.correlations.end()) {
        atLine() << "Error: Correlation " << correlation << " doesn't exist in the current context.\n";
        SafeExit(9);
    }
    // A column its relation does not declare would get a variable that no body
    // atom binds: the rule would be unsafe.
    const std::vector<std::string>& declared = s.sql_schemata[c->second];
    if (std::find(declared.begin(), declared.end(), column.attribute) == declared.end()) {
        std::cerr << "Error: reference to undefined attribute '" << column.attribute << "'\n";
        SafeExit(1);
    }
    auto [found, binding] = s.current_bindings.lookup(correlation, column.attribute);
    if (found) return binding;
    s.current_bindings.insert(correlation, column.attribute, Binding{s.variable_names.counter++, true});
    std::tie(found, binding) = s.current_bindings.lookup(correlation, column.attribute);
    if (!found) refuse("Internal Error: A Binding just registered for a scalar value wasn't found again.", 5);
    return binding;
}

const SSC_RelSpec& asColumn(const SSC_Tree* operand) {
    if (!operand || !operand->node) InternalError("SQL comparison without operand");
    if (operand->node->kind == SSC_Node::LITERAL) sql_unsupported("Numeric literals");
    if (operand->node->kind != SSC_Node::RELSPEC) InternalError("SQL comparison operand");
    return static_cast<const SSC_RelSpec&>(*operand->node);
}

// The WHERE walk: "AND" trees of "=" comparisons. Iterative, left operands first.
void conditions_proc(const SSC_Tree* condition) {
    std::vector<const SSC_Tree*> pending{condition};
    while (!pending.empty()) {
        const SSC_Tree* t = pending.back();
        pending.pop_back();
        if (!t || !t->node) continue;   // no WHERE clause
        if (t->node->kind != SSC_Node::OPERATOR) InternalError("SQL condition");
        const int code = static_cast<const SSC_Operator&>(*t->node).code;
        if (code == SSC_Operator::AND) {
            pending.push_back(t->right);
            pending.push_back(t->left);
        } else if (code == SSC_Operator::EQ) {
            Binding* left = bindColumn(asColumn(t->left));
            Binding* right = bindColumn(asColumn(t->right));
            left->unify(*right);
        } else if (code >= SSC_Operator::NE && code <= SSC_Operator::GE) {
            sql_unsupported("Comparison operators other than =");
        } else {
            refuse("Error: Operators other than = and AND are not supported yet.", 4);
        }
    }
}

// Appends the block's rule to IDB.
void integrate_rules(const std::string& head) {
    TranslationState& s = S();
    std::vector<TERM> headArgs;
    for (const Binding* b : s.head_arguments) headArgs.push_back(TERM::variable(b->variable));

    // One body atom per correlation, in correlation order. A FROM item that no
    // column mentions still restricts the result (an empty relation empties
    // it), so it gets an atom of fresh variables; only a relation without
    // declared attributes, whose arity is unknown, is left out.
    std::vector<std::pair<std::string, std::vector<TERM>>> atoms;
    const std::map<std::string, Binding> unbound;
    for (const auto& [correlation, relation] : s.correlations) {
        auto bound = s.current_bindings.find(correlation);
        const std::map<std::string, Binding>& attributes =
            bound != s.current_bindings.end() ? bound->second : unbound;
        const std::vector<std::string>& declared = s.sql_schemata[relation];
        if (bound == s.current_bindings.end() && declared.empty()) continue;
        std::vector<TERM> args;
        for (const std::string& attribute : declared) {
            auto a = attributes.find(attribute);
            args.push_back(TERM::variable(a != attributes.end() ? a->second.variable
                                                                : s.variable_names.counter++));
        }
        atoms.emplace_back(relation, std::move(args));
    }

    // Dense numbers when the block's numbers reach the limit of the rule model.
    if (s.variable_names.counter > MAX_VARIABLES) {
        std::map<unsigned, unsigned> dense;
        auto renumber = [&](std::vector<TERM>& args) {
            for (TERM& t : args) {
                auto [it, fresh] = dense.emplace(t.getVar(), unsigned(dense.size()));
                t = TERM::variable(it->second);
            }
        };
        renumber(headArgs);
        for (auto& a : atoms) renumber(a.second);
        if (dense.size() > MAX_VARIABLES)
            refuse("Error: The rule of this SELECT block needs more than " +
                       std::to_string(MAX_VARIABLES) + " variables; this is not supported.",
                   4);
    }
    if (headArgs.size() > MAX_VARIABLES)
        refuse("Error: Select lists of more than " + std::to_string(MAX_VARIABLES) +
                   " items are not supported.",
               4);

    DISJUNCTION h;
    h.push_back(ATOM(head.c_str(), std::move(headArgs), PREDICATE_NAMES::PRED_UNCLASSIFIED));
    CONJUNCTION body;
    for (auto& [relation, args] : atoms)
        body.add(LITERAL(ATOM(relation.c_str(), std::move(args), PREDICATE_NAMES::PRED_UNCLASSIFIED), false));
    newRule(RULE(&h, &body));
}

} // namespace

// ---------------------------------------------------------------- node operations

void SSC_RelSpec::process() { S().head_arguments.push_back(bindColumn(*this)); }

void SSC_Operator::process() { refuse("Error: Complex select lists not supported yet.", 4); }

void SSC_Literal::process() { sql_unsupported("Numeric literals"); }

void SelectList::process() const {
    for (SSC_Tree* item : *this) {
        if (!item->node) InternalError("SQL select item");
        item->node->process();
    }
}

// ---------------------------------------------------------------- parser actions

void begin_sql_file() {
    state = std::make_unique<TranslationState>();
    std::string name = state->predicate_names.next();
    state->querynames.push_front(name);
    SQL_Interesting_Predicate = name;
}

void end_sql_file() { state.reset(); }

void register_schema(const std::string& relation, const std::vector<std::string>& attributes) {
    TranslationState& s = S();
    s.sql_schemata[relation] = attributes;
    for (const std::string& a : attributes) s.attribute_affiliations.emplace(a, relation);
}

void begin_with_element(const std::string& name, const std::vector<std::string>& columns) {
    S().querynames.push_front(name);
    register_schema(name, columns);
}

void end_with_element() {
    TranslationState& s = S();
    if (s.querynames.empty()) InternalError("SQL query names");
    s.querynames.pop_front();
}

void next_query_name() {
    TranslationState& s = S();
    s.querynames.push_front(s.predicate_names.next());
}

void newcorrelation(const std::string& correlation, const std::string& relation) {
    TranslationState& s = S();
    auto known = s.correlations.find(correlation);
    if (known == s.correlations.end()) {
        s.correlations.emplace(correlation, relation);
        s.correlations_reverse.emplace(relation, correlation);
        return;
    }
    std::cout.flush();
    std::cerr << "At Selectlist on line " << parser_line << ":\n"
              << "Error: Correlation " << correlation << " already exists.\n";
    const std::string& earlier = known->second;
    if (correlation != relation) {
        if (earlier == correlation)
            std::cerr << "       You've used this correlation as an unaliased relation before.\n";
    } else if (earlier != correlation) {
        std::cerr << "       You've used this unaliased relation as a correlation before.\n";
    } else {
        std::cerr << "       You probably have the same relation twice in your selectlist,\n"
                  << "       without defining aliases\n";
    }
    std::cerr.flush();
    SafeExit(8);
}

void translate_select_block(const SelectList& select, SSC_Tree* condition) {
    TranslationState& s = S();
    select.process();
    conditions_proc(condition);
    if (s.querynames.empty()) InternalError("SQL query names");
    integrate_rules(s.querynames.front());
    s.correlations_reverse.clear();
    s.correlations.clear();
    s.current_bindings.clear();
    s.variable_names.counter = 0;
    s.head_arguments.clear();
}

void sql_unsupported(const char* what) { refuse("Error: " + std::string(what) + " not supported yet.", 4); }
