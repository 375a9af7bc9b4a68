// Rule builders: terms, built-in and truly negated atoms, object references,
// and the filing of facts, rules, constraints and weak constraints into the
// process-wide program (see builders.h).
#include "input/builders.h"

#include <string>
#include <vector>

#include "input/parse_state.h"
#include "input/safety.h"
#include "model/aggregate.h"
#include "model/program.h"

LOCAL_VARIABLES LocalVariables;
unsigned CurrentOID = 0;
std::set<unsigned> NegativeAtoms;
int MaxIntegerSeen = -1;

// Returns the number a name already has in this statement; a new name takes the current count,
// which then grows. Example: X, Y, X give 0, 1, 0 and leave count at 2.
unsigned LOCAL_VARIABLES::lookup(const std::string& name) {
    auto [it, inserted] = names.emplace(name, count);
    if (inserted) ++count;
    return it->second;
}

namespace {

// Every refusal goes through here, so the message reaches yyerror and parser_errors counts it; the
// refused statement is then not stored.
void countedError(const char* message) {
    yyerror(message);
    ++parser_errors;
}

// The result of TERM's != is read as zero for equal terms, so two terms are the same when it
// yields 0.
bool sameTerm(const TERM& a, const TERM& b) { return (a != b) == 0; }

void replaceInArgs(std::vector<TERM>& args, const TERM& value, const TERM& oldTerm) {
    for (TERM& t : args)
        if (sameTerm(t, oldTerm)) t = value;
}

// The complement of an atom with respect to true negation: -p(t) for p(t)
// and p(t) for -p(t). False when the complementary predicate does not exist.
bool complementOf(const ATOM& a, ATOM& out) {
    // The predicate table supplies the complementary name; the new atom keeps the arguments and
    // takes only the other predicate index.
    auto [index, found] = ATOM::Predicates.findComplement(a.getName());
    if (!found) return false;
    out = ATOM(index, a.getParams());
    return true;
}

// Only an atom filed in an object that has parents gets its complement marked defeasible; nothing
// is marked when the parent list is null or no complementary predicate exists.
void markComplementDefeasible(const ATOM& a, const std::vector<unsigned>* parents) {
    if (!parents) return;
    ATOM complement;
    if (complementOf(a, complement)) set_defeasible(complement, parents);
}

} // namespace

void moveFactsToIDB(unsigned predicate) {
    if (predicate >= EDB.sets()) return;
    ATOMSET& facts = EDB.getSet(predicate);
    for (const ATOM& a : facts) {
        DISJUNCTION head;
        head.push_back(a);
        IDB.emplace_back(std::move(head));
    }
    // The set is emptied after the copies, so each of these facts is then held only in IDB.
    facts.clear();
}

namespace {

// Rules whose getHead is null are skipped; atoms match by the same zero-means-equal reading of !=
// that sameTerm uses.
bool headHasAtom(const RULES& rules, const ATOM& a) {
    for (const RULE& r : rules)
        if (const DISJUNCTION* h = r.getHead())
            for (const ATOM& b : *h)
                if ((a != b) == 0) return true;
    return false;
}

} // namespace

TERM* newTERM(const char* text) {
    // Only an ASCII upper-case first letter makes a variable; a lower-case letter, digit or quote
    // gives an interned string. The caller owns the returned TERM.
    if (text[0] >= 'A' && text[0] <= 'Z') return new TERM(TERM::variable(LocalVariables.lookup(text)));
    return new TERM(TERM::string(text));
}

std::vector<TERM>* newTERMS(const TERM* t1, const TERM* t2, const TERM* t3) {
    auto* v = new std::vector<TERM>();
    v->push_back(*t1);
    if (t2) v->push_back(*t2);
    if (t3) v->push_back(*t3);
    return v;
}

ATOM* newBuiltin(BUILTIN kind, const std::vector<TERM>* args) {
    return new ATOM(static_cast<unsigned>(kind), args);
}

ATOM* newNegativeATOM(const char* name, const std::vector<TERM>* args) {
    std::string negated = std::string("-") + name;
    // The negated name is entered as a predicate of its own, left unclassified until a statement
    // files it; its index is recorded in NegativeAtoms.
    ATOM* a = new ATOM(negated.c_str(), args, PREDICATE_NAMES::PRED_UNCLASSIFIED);
    NegativeAtoms.insert(a->getIndex());
    return a;
}

std::vector<unsigned>* newOIDindex(std::vector<unsigned>* parents, const char* name) {
    // A null list starts a new one that the caller then owns; the first object whose id is the
    // interned string `name` is the one appended.
    if (!parents) parents = new std::vector<unsigned>();
    auto [index, found] = TERM::Strings.find(name);
    if (found) {
        for (size_t i = 0; i < ObjectIDs.size(); ++i) {
            const TERM& id = ObjectIDs[i].id;
            if (id.isString() && id.getValue() == index) {
                parents->push_back(static_cast<unsigned>(i));
                return parents;
            }
        }
    }
    // Reached both when the name was never interned and when no object has it as id; the list
    // comes back without a new index.
    countedError("Undefined object identifier");
    return parents;
}

void substitute(CONJUNCTION& body, const TERM& value, const TERM& oldTerm) {
    for (LITERAL& l : body) {
        if (l.isAggregate()) {
            AGGREGATEATOM& agg = l.getAggregate();
            // In an aggregate, only the literals of its own conjunction and the guard terms are
            // rewritten; a guard keeps its second member, so (X, s) becomes (3, s) when X is
            // replaced by 3.
            if (AGGREGATEFUNCTION* f = agg.getOwnFunction())
                for (LITERAL& inner : f->getConjunction())
                    replaceInArgs(*inner.getParamsForUpdate(), value, oldTerm);
            if (sameTerm(agg.getLowerGuard().first, oldTerm))
                agg.setLowerGuard({value, agg.getLowerGuard().second});
            if (sameTerm(agg.getUpperGuard().first, oldTerm))
                agg.setUpperGuard({value, agg.getUpperGuard().second});
        } else {
            replaceInArgs(*l.getParamsForUpdate(), value, oldTerm);
        }
    }
}

void bindTermOfBuiltinEquality(DISJUNCTION* head, CONJUNCTION& body) {
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL& l = body[i];
        if (l.isNegative() || l.isAggregate() || l.getIndex() != BUILTIN_EQUAL || l.getArity() != 2) continue;
        // The two sides are copied because substitute also rewrites this literal. Example: p(X) :-
        // q(X), X == 3 becomes p(3) :- q(3), 3 == 3.
        const TERM a = l.getParam(0), b = l.getParam(1);
        TERM var, value;
        if (a.isVar() && b.isConstant()) {
            var = a; value = b;
        } else if (b.isVar() && a.isConstant()) {
            var = b; value = a;
        } else {
            continue;
        }
        if (head)
            for (ATOM& h : *head) replaceInArgs(*h.getParamsForUpdate(), value, var);
        substitute(body, value, var);
    }
}

void set_defeasible(const ATOM& atom, const std::vector<unsigned>* parents) {
    // Depth-first over the parent hierarchy with an explicit stack; a frame
    // is one parent list being walked. Finding the atom already defeasible in
    // a parent ends the walk of that parent's list, as a return would.
    struct Frame { const std::vector<unsigned>* list; size_t next; };
    if (!parents) return;
    std::vector<Frame> stack{{parents, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.list->size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before any push, so when the walk returns to this frame it
        // continues with the next parent.
        OID& o = ObjectIDs[(*top.list)[top.next++]];
        if (!o.defeasible) o.defeasible = std::make_unique<ATOMSET>();
        // This pops the whole frame, not only this parent. Example: with the list [2, 5] and
        // object 2 already holding the atom, object 5 is not visited.
        if (o.defeasible->contains(atom)) {
            stack.pop_back();
            continue;
        }
        // The atom is recorded only where the parent states it itself, as a fact or a rule head;
        // the walk still climbs to that parent's own parents.
        if ((o.facts && o.facts->contains(atom)) || (o.rules && headHasAtom(*o.rules, atom)))
            o.defeasible->insert(atom);
        if (o.parents) stack.push_back({o.parents.get(), 0});
    }
}

void newRule(const RULE& input) {
    RULE rule(input);
    // The equality binding runs first, so the safety test judges the rewritten rule.
    if (rule.getBody()) bindTermOfBuiltinEquality(rule.getHead(), *rule.getBody());

    if (!isSafeRule(rule)) {
        countedError("Rule is not safe");
    } else if (LocalVariables.count > MAX_VARIABLES) {
        countedError("Rule contains too many variables");
    } else if (rule.getHead() && (rule.getHead()->size() >= 2 || rule.getBody())) {
        // A disjunctive head or any body makes this a rule. When refineType answers false for IDB,
        // the predicate's EDB facts are moved, so all of its atoms sit among rules.
        for (const ATOM& h : *rule.getHead())
            if (!ATOM::Predicates.refineType(h.getIndex(), PREDICATE_NAMES::PRED_IDB)) moveFactsToIDB(h.getIndex());
        if (!LocalVariables.empty()) IsIDBGround = false;
        OID& object = ObjectIDs[CurrentOID];
        object.rules->push_back(rule);
        for (const ATOM& h : *rule.getHead()) markComplementDefeasible(h, object.parents.get());
    } else if (rule.getHead() && rule.getHead()->size() == 1) {
        // A single head without body is a fact. It joins the current object's facts while the
        // predicate can stay EDB; otherwise it goes to IDB as a rule without body.
        const ATOM& a = (*rule.getHead())[0];
        if (ATOM::Predicates.refineType(a.getIndex(), PREDICATE_NAMES::PRED_EDB)) {
            OID& object = ObjectIDs[CurrentOID];
            object.facts->add(a);
            markComplementDefeasible(a, object.parents.get());
        } else {
            // The predicate heads a rule: the fact joins the global rules.
            ATOM::Predicates.refineType(a.getIndex(), PREDICATE_NAMES::PRED_IDB);
            IDB.push_back(rule);
        }
    }
    // Cleared on every path, refused statements included, so the next statement numbers its
    // variables from 0 again.
    LocalVariables.clear();
}

void newConstraint(CONJUNCTION& body) {
    bindTermOfBuiltinEquality(nullptr, body);
    // Safety is judged after the binding, so a variable fixed only by == is already a constant
    // here.
    if (!body.isSafe()) {
        countedError("Constraint is not safe");
    } else if (LocalVariables.count > MAX_VARIABLES) {
        countedError("Constraint contains too many variables");
    } else {
        if (!LocalVariables.empty()) IsConstraintsGround = false;
        CONSTRAINT c(body);
        c.compute_separator();
        Constraints.push_back(std::move(c));
    }
    LocalVariables.clear();
}

void newWeakConstraint(CONJUNCTION* body, const std::pair<TERM, TERM>* weights) {
    bindTermOfBuiltinEquality(nullptr, *body);
    // A null pair means the weight form was refused earlier: the body is still bound, nothing is
    // stored and the variables are cleared.
    if (weights) {
        const TERM& w = weights->first;
        const TERM& l = weights->second;
        bool ok = false;
        if (!body->isSafe() || !safeWeights(*weights, *body)) {
            countedError("Weak constraint is not safe");
        } else if (LocalVariables.count > MAX_VARIABLES) {
            countedError("Weak constraint contains too many variables");
        } else {
            if (!LocalVariables.empty()) IsWConstraintsGround = false;
            // Only the first failing check is reported. Example: weight 2 with level 0 fails only
            // the level test; weight 0 with level 1, or two variables, are accepted.
            if (!w.isVar() && !w.isInteger())
                countedError("A weight should be a number or a variable");
            else if (!l.isVar() && !l.isInteger())
                countedError("A level should be a number or a variable");
            else if (w.isInteger() && w.getInt() < 0)
                countedError("Weight must be a non-negative integer.");
            else if (l.isInteger() && l.getInt() < 1)
                countedError("Level must be a positive integer.");
            else
                ok = true;
        }
        if (ok) {
            WEAKCONSTRAINT wc(*body, w, l);
            wc.compute_separator();
            WConstraints.push_back(std::move(wc));
        }
    }
    LocalVariables.clear();
}
