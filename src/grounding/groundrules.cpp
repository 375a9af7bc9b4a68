// Ground rules: what one complete substitution of a rule body is worth.
//
// Nothing when a head atom is already true; a new true atom when the ground body is empty
// and one head atom is left; otherwise a ground rule for GroundIDB whose head atoms become
// undefined. The ground body keeps only the literals not decided yet. Ground rules are
// buffered in a compact form until the grounder's tables are freed. After the last
// component SimplifyGroundIDB decides what the final I settles and rebuilds the undefined
// part of I; the rules are edited accordingly when they are made into GroundIDB.
#include <algorithm>

#include "base/exit.h"
#include "grounding/grounding-internal.h"
#include "model/program.h"

namespace grounding {

GATOM GroundingState::gatomOf(uint32_t id) {
    int32_t g = store.gatom(id);
    if (g >= 0) return GATOM(static_cast<unsigned>(g));
    // The cache says this grounder was never given the atom: the table need not index it.
    unsigned idx = GATOM::h2iTable.insertFresh(gatomSource, store.predOf(id), store.argsOf(id), store.arityOf(id));
    store.setGatom(id, static_cast<int32_t>(idx));
    if (idx >= gatomToId.size()) gatomToId.resize(std::size_t(idx) + 1 + gatomToId.size() / 2, NO_ID);
    gatomToId[idx] = id;
    return GATOM(idx);
}

void GroundingState::insertNewDelta(uint32_t id, bool truePart) {
    store.stampDelta(id, truePart, true);
    unsigned p = store.predOf(id);
    (truePart ? preds[p].newTrue : preds[p].newUndef).push_back(id);
    if (!newDirtyMark[p]) {
        newDirtyMark[p] = 1;
        newDirty.push_back(p);
    }
}

void GroundingState::makeTrue(uint32_t id, bool& changed) {
    if (inNew(id, false)) {
        store.stampDelta(id, false, false);
        insertNewDelta(id, true);
        return;
    }
    changed = true;
    insertNewDelta(id, true);
    ++sizeNewDelta[store.predOf(id)];
}

bool GroundingState::isAlwaysFalse(RULE const& r) const {
    for (auto it = r.getBody()->pos_begin(); it != r.getBody()->pos_end(); ++it)
        if (it->getType() == PREDICATE_NAMES::PRED_UNCLASSIFIED) return true;
    return false;
}

bool GroundingState::trueHead(RULE const& r) {
    headFound.clear();
    for (ATOM const& h : *r.getHead()) {
        uint32_t id = findInstance(h.getIndex(), h.getArgs().data(), static_cast<unsigned>(h.getArity()));
        headFound.push_back(id);
        if (id == NO_ID) continue;
        if ((store.flags(id) & AtomStore::F_ITRUE) || inOld(id, true) || inNew(id, true)) return true;
    }
    return false;
}

void GroundingState::fillGConjunction(GCONJUNCTION& ground, std::vector<LitInfo> const& body, bool withDelta) {
    for (std::size_t i = 0; i < body.size(); ++i) {
        LitInfo const& l = body[i];
        if (l.agg) {
            fillAggregate(ground, l);
            continue;
        }
        if (l.type != PREDICATE_NAMES::PRED_IDB) continue;  // decided by the join
        uint32_t id = !l.neg && haveMatched && i < matchedId.size() && matchedId[i] != NO_ID
                          ? matchedId[i]
                          : findInstance(l.pred, l.args, l.arity);
        bool keep;
        if (l.neg) {
            if (!solved[l.pred]) keep = true;
            else if (allTrue[l.pred]) keep = false;
            else keep = id != NO_ID && ((store.flags(id) & AtomStore::F_IUNDEF) || (withDelta && inOld(id, false)));
        } else {
            keep = !(id != NO_ID && ((store.flags(id) & AtomStore::F_ITRUE) || (withDelta && inOld(id, true))));
        }
        if (!keep) continue;
        if (id == NO_ID) id = internInstance(l.pred, l.args, l.arity);
        GLITERAL g(gatomOf(id), l.neg);
        if (!ground.contains(g)) ground.add(std::move(g));
    }
}

void GroundingState::AddToGroundIDB(RULE const& r, bool& changed, unsigned component) {
    if (trueHead(r)) return;
    GCONJUNCTION gbody;
    if (r.hasBody() && currentBody) fillGConjunction(gbody, *currentBody, true);
    bool noBody = gbody.empty();
    TDISJUNCTION<ATOM> const& head = *r.getHead();
    auto headId = [&](std::size_t k) {
        uint32_t id = k < headFound.size() ? headFound[k] : NO_ID;
        if (id != NO_ID) return id;
        ATOM const& h = head[k];
        return internInstance(h.getIndex(), h.getArgs().data(), static_cast<unsigned>(h.getArity()));
    };
    if (noBody && head.size() <= 1) {
        if (head.empty()) return;
        makeTrue(headId(0), changed);
        return;
    }
    GDISJUNCTION ghead;
    headIds.clear();
    for (std::size_t k = 0; k < head.size(); ++k) {
        uint32_t id = headId(k);
        GATOM g = gatomOf(id);
        bool dup = false;
        for (GATOM const& x : ghead) dup = dup || x == g;
        if (dup) continue;
        ghead.push_back(g);
        headIds.push_back(id);
    }
    if (noBody && ghead.size() == 1) {
        makeTrue(headIds[0], changed);
        return;
    }
    bufferRule(ghead, noBody ? nullptr : &gbody);
    for (uint32_t id : headIds) {
        if ((store.flags(id) & AtomStore::F_IUNDEF) || inOld(id, false) || inNew(id, false)) continue;
        changed = true;
        insertNewDelta(id, false);
        unsigned p = store.predOf(id);
        ++sizeNewDelta[p];
        allTrue[p] = false;
    }
}

void GroundingState::InstantiateRule(RULE const& r, bool exit, bool& changed, unsigned iteration,
                                     unsigned component) {
    currentBody = nullptr;
    useDelta = true;
    if (!r.hasBody() || r.getBody()->empty()) {
        AddToGroundIDB(r, changed, component);
        return;
    }
    if (isAlwaysFalse(r)) return;
    std::vector<LitInfo> lits = describeBody(*r.getBody());
    OrderedBody body(lits, sizeI.data(), sizeDelta.data(), solved.get(), exit, iteration);
    if (exit) {
        if (body.noGround()) return;
    } else {
        while (body.noGround()) {
            if (body.atEnd()) return;
            body.Reorder();
        }
    }
    VarMask headVars = 0;
    for (ATOM const& h : *r.getHead())
        for (TERM const& t : h.getArgs())
            if (t.isVar()) headVars |= bit(t.getVar());
    currentBody = &lits;
    InstantiateBody(body, 0, exit, &r, changed, component, headVars);
    currentBody = nullptr;
}

void GroundingState::bufferRule(GDISJUNCTION const& head, GCONJUNCTION const* body) {
    std::size_t const h = head.size(), b = body ? body->size() : 0;
    std::size_t const words = 2 + (b > 0 ? 1 + b : 0) + h;
    auto& chunks = pendingRules.chunks;
    if (chunks.empty() || chunks.back().size() + words > chunks.back().capacity()) {
        chunks.emplace_back();
        chunks.back().reserve(std::max(words, kRuleChunkWords));
    }
    std::vector<uint32_t>& c = chunks.back();
    c.push_back(static_cast<uint32_t>(h));
    c.push_back(static_cast<uint32_t>(b));
    if (b > 0) c.push_back(static_cast<uint32_t>(body->getSeparator()));
    for (GATOM const& g : head) c.push_back(g.getIndex());
    for (std::size_t k = 0; k < b; ++k) {
        GLITERAL const& l = (*body)[k];
        // The separator stands for the signs: positive literals first, then negative ones.
        if (l.isNegative() != (k >= body->getSeparator())) InternalError("ground body out of sign order");
        c.push_back(l.getIndex());
    }
    ++pendingRules.rules;
}

namespace {

// Reads the records of a rule buffer in order.
struct RuleCursor {
    std::vector<std::vector<uint32_t>> const& chunks;
    std::size_t chunk = 0, at = 0;
    uint32_t h = 0, b = 0, sep = 0;
    uint32_t const* head = nullptr;
    uint32_t const* body = nullptr;
    bool next() {
        while (chunk < chunks.size() && at >= chunks[chunk].size()) {   // a read chunk may be freed
            ++chunk;
            at = 0;
        }
        if (chunk == chunks.size()) return false;
        uint32_t const* w = chunks[chunk].data() + at;
        h = w[0];
        b = w[1];
        sep = b > 0 ? w[2] : 0;
        head = w + (b > 0 ? 3 : 2);
        body = head + h;
        at += static_cast<std::size_t>(body + b - w);
        return true;
    }
};

}  // namespace

void GroundingState::SimplifyGroundIDB() {
    // The undefined part of I is rebuilt from the heads of the rules left.
    for (unsigned p = 0; p < preds.size(); ++p) {
        PartSet& ps = preds[p].part[P_IUNDEF];
        for (uint32_t id : ps.list.ids) store.clearFlag(id, AtomStore::F_IUNDEF);
        ps.list.ids.clear();
        ps.list.sorted = 0;
        ps.indexes.clear();
        ps.stale = 0;
    }
    trueAtom.assign(gatomToId.size(), 0);
    for (std::size_t g = 0; g < gatomToId.size(); ++g)
        trueAtom[g] = gatomToId[g] != NO_ID && (store.flags(gatomToId[g]) & AtomStore::F_ITRUE);
    // Which rules stay does not depend on the order they are visited in, and the undefined
    // lists are sorted before they are read, so one pass in buffer order is enough here.
    RuleCursor r{pendingRules.chunks};
    while (r.next()) {
        bool remove = false;
        for (uint32_t k = 0; k < r.h && !remove; ++k) remove = atomTrue(r.head[k]);
        for (uint32_t k = r.sep; k < r.b && !remove; ++k) remove = atomTrue(r.body[k]);
        if (remove) continue;
        for (uint32_t k = 0; k < r.h; ++k) {
            uint32_t g = r.head[k];
            uint32_t id = g < gatomToId.size() ? gatomToId[g] : NO_ID;
            if (id == NO_ID || (store.flags(id) & AtomStore::F_IUNDEF)) continue;
            store.setFlag(id, AtomStore::F_IUNDEF);
            preds[store.predOf(id)].part[P_IUNDEF].list.ids.push_back(id);
        }
    }
    simplifyPending = true;
}

void GroundingState::expandRules() {
    GroundIDB.reserve(GroundIDB.size() + pendingRules.rules);
    RuleCursor r{pendingRules.chunks};
    while (r.next()) {
        GDISJUNCTION head;
        head.reserve(r.h);
        for (uint32_t k = 0; k < r.h; ++k) head.push_back(GATOM(r.head[k]));
        if (r.b == 0) {
            GroundIDB.emplace_back(std::move(head));
        } else {
            GCONJUNCTION body;
            body.reserve(r.b);
            for (uint32_t k = 0; k < r.b; ++k) body.add(GLITERAL(GATOM(r.body[k]), k >= r.sep));
            GroundIDB.emplace_back(std::move(head), std::move(body));
        }
        // A chunk read to its end goes back at once: the rules and the buffer never both
        // hold the whole program.
        if (r.at == r.chunks[r.chunk].size()) std::vector<uint32_t>().swap(pendingRules.chunks[r.chunk]);
    }
    pendingRules.clear();
    if (!simplifyPending) return;
    simplifyPending = false;
    // What the final I settles, in the order of the original walk: a rule with a true head
    // atom or a negative literal over a true atom goes (the last rule takes its place), and
    // positive literals over true atoms leave the bodies of the others.
    std::size_t i = 0;
    while (i < GroundIDB.size()) {
        GRULE& r = GroundIDB[i];
        bool remove = false;
        for (GATOM const& h : *r.getHead())
            if (atomTrue(h.getIndex())) remove = true;
        if (!remove && r.getBody()) {
            GCONJUNCTION const& b = *r.getBody();
            for (auto it = b.neg_begin(); it != b.neg_end() && !remove; ++it)
                if (atomTrue(it->getAtom().getIndex())) remove = true;
        }
        if (remove) {
            unordered_erase(GroundIDB, GroundIDB.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (GCONJUNCTION* b = r.getBody()) {
            for (std::size_t k = b->getSeparator(); k > 0; --k)
                if (atomTrue((*b)[k - 1].getIndex())) b->remove(k - 1);
        }
        ++i;
    }
    std::vector<uint8_t>().swap(trueAtom);
}

}  // namespace grounding
