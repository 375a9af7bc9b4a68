// Projection rewriting (see rewrite.h).
//
// Per body an occurrence table records, for every positive ordinary literal,
// the last position of each variable in it, and per variable how many distinct
// positive literals it occurs in; an occurrence in the head, a negative
// literal, a built-in or an aggregate counts as two, so a variable with count
// one is local to the single literal it occurs in. Phase 1 projects every
// literal with a local variable (by increasing variable number), taking along
// the built-ins whose variables all occur in it; phase 2 lets each remaining
// positive literal take up the built-ins whose variables it holds. The name of
// an auxiliary predicate describes the projected literal (constants, local
// positions, repetitions) and the built-ins taken up, so it identifies the
// auxiliary rule: a name that exists already is reused without a new rule.
//
// Auxiliary rules are appended to the rule vector being rewritten, so the
// body and head of the rule at hand are copied out before anything is
// appended and the rule is looked up by index again to install the result.
#include "rewriting/rewrite.h"

#include <array>
#include <optional>
#include <string>

#include "base/settings.h"
#include "model/aggregate.h"

namespace {

using TYPE = PREDICATE_NAMES::TYPE;

constexpr unsigned COLUMNS = MAX_VARIABLES;   // one column per variable number

bool isBuiltin(const LITERAL& l) {
    if (l.isAggregate()) return false;
    TYPE t = l.getType();
    return t == PREDICATE_NAMES::PRED_NATIVE || t == PREDICATE_NAMES::PRED_EXTBUILTIN;
}

// Counts towards the two positive literals a body needs.
bool counts(const LITERAL& l) {
    if (isBuiltin(l)) return false;
    return OptionRewriteCountEDB || l.isAggregate() || l.getType() != PREDICATE_NAMES::PRED_EDB;
}

// Appends the pieces to a name; numbers in unsigned decimal.
void appendPiece(std::string& s, const char* piece) { s += piece; }
void appendPiece(std::string& s, size_t n) { s += std::to_string(n); }
template <class... P> void put(std::string& s, const P&... pieces) { (appendPiece(s, pieces), ...); }

// The working state of one body.
class BodyProjection {
public:
    BodyProjection(const CONJUNCTION& body, const DISJUNCTION* head) : old_(body), head_(head) {
        count_.fill(0);
        last_.fill(0);
    }

    // False when a term is out of the table's range; the body is then left alone.
    bool scan();
    void phase1(RULES& rules);
    void phase2(RULES& rules);
    bool changed() const { return made_; }
    // The rewritten body. Pre: changed().
    CONJUNCTION result();

private:
    struct Positive {
        size_t at;                              // position in the old body
        std::array<unsigned, COLUMNS> pos{};    // last 1-based position of each variable, 0: absent
        bool projected = false;
    };
    struct Builtin {
        size_t at;
        bool moved = false;
    };

    void need(const TERM& t) {
        if (t.isVar()) count_[t.getVar()] = 2;
    }
    void needAll(const ATOM& a) {
        for (const TERM& t : a.getArgs()) need(t);
    }
    bool inRange(const ATOM& a) const {
        for (const TERM& t : a.getArgs())
            if (t.isFunctionPlaceholder() || (t.isVar() && t.getVar() >= COLUMNS)) return false;
        return true;
    }
    bool isLocal(unsigned v, unsigned literal) const { return count_[v] == 1 && last_[v] == literal + 1; }
    bool allVariablesIn(const LITERAL& b, const Positive& p) const {
        for (const TERM& t : b.getArgs())
            if (t.isVar() && p.pos[t.getVar()] == 0) return false;
        return true;
    }
    static void describeConstant(std::string& name, const TERM& t, size_t p);
    void describeBuiltin(std::string& name, const LITERAL& b, const Positive& p) const;
    void addAuxiliary(RULES& rules, const std::string& name, std::vector<TERM>&& args,
                      CONJUNCTION&& auxBody, const LITERAL& literal);

    const CONJUNCTION& old_;
    const DISJUNCTION* head_;
    std::vector<Positive> positives_;
    std::vector<Builtin> builtins_;
    std::array<unsigned, COLUMNS> count_;
    std::array<unsigned, COLUMNS> last_;        // 1 + index into positives_, 0: none
    CONJUNCTION new_;
    bool made_ = false;
};

bool BodyProjection::scan() {
    if (head_)
        for (const ATOM& h : *head_) {
            if (!inRange(h)) return false;
            needAll(h);
        }
    for (size_t at = 0; at < old_.size(); ++at) {
        const LITERAL& l = old_[at];
        if (!l.isAggregate() && !inRange(l)) return false;
        if (isBuiltin(l)) {
            builtins_.push_back({at});
            needAll(l);
            continue;
        }
        if (l.isPositive()) positives_.push_back({at});
        if (l.isAggregate()) {
            const AGGREGATEATOM& agg = l.getAggregate();
            for (const TERM& g : {agg.getLowerGuard().first, agg.getUpperGuard().first})
                if (g.isVar() && g.getVar() >= COLUMNS) return false;
            need(agg.getLowerGuard().first);
            need(agg.getUpperGuard().first);
            const AGGREGATEFUNCTION* f = agg.getAggregateFunctionPtr();
            if (f && !f->getConjunction().empty()) {
                const ATOM& first = f->getConjunction()[0].getAtom();
                if (!inRange(first)) return false;
                needAll(first);
            }
        } else if (l.isNegative()) {
            needAll(l);
        } else {
            const unsigned i = unsigned(positives_.size() - 1);
            Positive& row = positives_.back();
            const std::vector<TERM>& args = l.getArgs();
            for (size_t p = 0; p < args.size(); ++p) {
                if (!args[p].isVar()) continue;
                const unsigned v = args[p].getVar();
                row.pos[v] = unsigned(p + 1);
                if (last_[v] != i + 1) {
                    ++count_[v];
                    last_[v] = i + 1;
                }
            }
        }
    }
    return true;
}

void BodyProjection::describeConstant(std::string& name, const TERM& t, size_t p) {
    if (t.isInteger()) put(name, ",[", p, "=int[", size_t(unsigned(t.getInt())), "]]");
    else put(name, ",[", p, "=", t.getText(), "]");
}

void BodyProjection::describeBuiltin(std::string& name, const LITERAL& b, const Positive& p) const {
    if (b.isNegative()) name += "_";
    name += b.getName();
    const std::vector<TERM>& args = b.getArgs();
    for (size_t k = 0; k < args.size(); ++k) {
        if (args[k].isVar()) put(name, ",", size_t(p.pos[args[k].getVar()]));
        else if (args[k].isConstant()) describeConstant(name, args[k], k + 1);
    }
}

void BodyProjection::addAuxiliary(RULES& rules, const std::string& name, std::vector<TERM>&& args,
                                  CONJUNCTION&& auxBody, const LITERAL& literal) {
    const bool known = ATOM::Predicates.find(name.c_str()).second;
    ATOM aux(name.c_str(), &args, PREDICATE_NAMES::PRED_IDB);
    if (!known) {
        auxBody.add(literal);
        DISJUNCTION head;
        head.push_back(aux);
        rules.emplace_back(std::move(head), std::move(auxBody));
    }
    new_.add(LITERAL(std::move(aux), false));
    made_ = true;
}

void BodyProjection::phase1(RULES& rules) {
    for (unsigned v = 0; v < COLUMNS; ++v) {
        if (count_[v] != 1) continue;
        const unsigned i = last_[v] - 1;
        Positive& row = positives_[i];
        if (row.projected) continue;
        row.projected = true;
        const LITERAL& l = old_[row.at];
        std::string name;
        put(name, "\"_", l.getName());
        std::vector<TERM> kept;
        std::array<unsigned, COLUMNS> previous{};
        const std::vector<TERM>& args = l.getArgs();
        for (size_t k = 0; k < args.size(); ++k) {
            const TERM& t = args[k];
            const size_t p = k + 1;
            if (!t.isVar()) {
                if (t.isConstant()) describeConstant(name, t, p);
                continue;
            }
            const unsigned w = t.getVar();
            const unsigned q = previous[w];
            if (isLocal(w, i)) {
                put(name, ",", p);
                if (q) put(name, "=", size_t(q));
            } else {
                if (q) put(name, ",[", p, "=", size_t(q), "]");
                kept.push_back(t);
            }
            previous[w] = unsigned(p);
        }
        CONJUNCTION auxBody;
        for (Builtin& b : builtins_) {
            const LITERAL& bl = old_[b.at];
            if (!allVariablesIn(bl, row)) continue;
            describeBuiltin(name, bl, row);
            auxBody.add(bl);
            b.moved = true;
        }
        name += "\"";
        addAuxiliary(rules, name, std::move(kept), std::move(auxBody), l);
    }
}

void BodyProjection::phase2(RULES& rules) {
    for (Positive& row : positives_) {
        const LITERAL& l = old_[row.at];
        if (row.projected || l.isAggregate() || l.getArity() == 0) continue;
        std::string name;
        put(name, "\"_", l.getName());
        CONJUNCTION auxBody;
        bool taken = false;
        for (Builtin& b : builtins_) {
            const LITERAL& bl = old_[b.at];
            if (!allVariablesIn(bl, row)) continue;
            // The literal's constants and repetitions, repeated before each built-in.
            std::array<unsigned, COLUMNS> previous{};
            const std::vector<TERM>& args = l.getArgs();
            for (size_t k = 0; k < args.size(); ++k) {
                const TERM& t = args[k];
                const size_t p = k + 1;
                if (t.isConstant()) {
                    describeConstant(name, t, p);
                } else if (t.isVar()) {
                    if (unsigned q = previous[t.getVar()]) put(name, ",[", p, "=", size_t(q), "]");
                    previous[t.getVar()] = unsigned(p);
                }
            }
            describeBuiltin(name, bl, row);
            auxBody.add(bl);
            b.moved = true;
            taken = true;
        }
        if (!taken) continue;
        row.projected = true;
        name += "\"";
        addAuxiliary(rules, name, std::vector<TERM>(l.getArgs()), std::move(auxBody), l);
    }
}

CONJUNCTION BodyProjection::result() {
    size_t nextPositive = 0, nextBuiltin = 0;
    for (size_t at = 0; at < old_.size(); ++at) {
        const LITERAL& l = old_[at];
        if (nextBuiltin < builtins_.size() && builtins_[nextBuiltin].at == at) {
            if (!builtins_[nextBuiltin++].moved) new_.add(l);
            continue;
        }
        if (nextPositive < positives_.size() && positives_[nextPositive].at == at) {
            if (!positives_[nextPositive++].projected) new_.add(l);
            continue;
        }
        new_.add(l);   // a negative literal
    }
    return std::move(new_);
}

// Whether the body has two positive literals that count.
bool worthProjecting(const CONJUNCTION& body) {
    if (body.positiveCount() < 2) return false;
    unsigned n = 0;
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
        if (counts(*it) && ++n == 2) return true;
    return false;
}

// The rewritten body, or nothing when the body stays as it is. Appends the
// new auxiliary rules to `rules`; `body` and `head` must not live in `rules`.
std::optional<CONJUNCTION> projectBody(const CONJUNCTION& body, const DISJUNCTION* head, RULES& rules) {
    if (!worthProjecting(body)) return std::nullopt;
    ProjectionsExist = true;
    BodyProjection projection(body, head);
    if (!projection.scan()) return std::nullopt;
    projection.phase1(rules);
    projection.phase2(rules);
    if (!projection.changed()) return std::nullopt;
    return projection.result();
}

void projectRule(RULES& rules, size_t index) {
    if (!rules[index].hasBody()) return;
    // Copies: appending auxiliary rules may move the rule vector.
    const CONJUNCTION body(*rules[index].getBody());
    std::optional<DISJUNCTION> head;
    if (rules[index].hasHead()) head.emplace(*rules[index].getHead());
    std::optional<CONJUNCTION> projected = projectBody(body, head ? &*head : nullptr, rules);
    if (projected) rules[index].setBody(std::move(*projected));
}

void projectConstraint(CONSTRAINTS& constraints, size_t index, RULES& rules) {
    std::optional<CONJUNCTION> projected = projectBody(constraints[index].getBody(), nullptr, rules);
    if (!projected) return;
    constraints[index].getBody() = std::move(*projected);
    constraints[index].compute_separator();
}

} // namespace

void ProjectionRewriting(RULES& rules) {
    const size_t n = rules.size();
    for (size_t i = 0; i < n; ++i) projectRule(rules, i);
}

void ProjectionRewriting(CONSTRAINTS& constraints, RULES& rules) {
    const size_t n = constraints.size();
    for (size_t i = 0; i < n; ++i) projectConstraint(constraints, i, rules);
}

void Project(unsigned index, bool isRule) {
    if (isRule) projectRule(IDB, index);
    else projectConstraint(Constraints, index, IDB);
}
