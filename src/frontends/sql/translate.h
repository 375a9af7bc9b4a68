// Translation of SQL query blocks into rules.
//
// A relation is a predicate whose argument positions are named by a
// "DATALOG SCHEMA" declaration (or by the column list of a WITH element).
// Every SELECT block becomes one rule appended to IDB: the select list gives
// the head arguments, the FROM items give the body atoms, and the "="-conditions of the WHERE clause identify columns by giving
// them one variable. The SQL parser calls the operations below at fixed points
// of its grammar; the state they work on lives for one SQL file.
//
// Queries that cannot be translated end the process at once with a message on
// standard error and a status from 1 to 9:
//   1 undefined attribute (also: a qualified column its relation does not
//     declare), ambiguous correlation; 2 attribute in no active relation or in
//     several; 4 unsupported construct; 5 lost binding; 8 correlation
//     registered twice; 9 unknown correlation.
#pragma once

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- expression trees

// A node of a select-list or condition tree.
struct SSC_Node {
    enum Kind { RELSPEC = 0, OPERATOR = 1, LITERAL = 2 };
    explicit SSC_Node(int k) : kind(k) {}
    virtual ~SSC_Node() = default;
    // The node's part of translating a select item into a head argument.
    virtual void process() = 0;
    int kind;
};

// A column reference: correlation (empty when written without one, "*" for the
// select item `*`) and attribute.
struct SSC_RelSpec : SSC_Node {
    SSC_RelSpec(std::string c, std::string a) : SSC_Node(RELSPEC), correlation(std::move(c)), attribute(std::move(a)) {}
    void process() override;
    std::string correlation;
    std::string attribute;
};

// An operator. Codes: 0 "=", 1 "<>", 2 "<", 3 ">", 4 "<=", 5 ">=", 6 OR,
// 7 AND, 9 "+", 10 binary "-", 11 "*", 12 "/", 13 unary minus.
struct SSC_Operator : SSC_Node {
    enum Code { EQ = 0, NE = 1, LT = 2, GT = 3, LE = 4, GE = 5, OR = 6, AND = 7,
                PLUS = 9, MINUS = 10, TIMES = 11, DIVIDE = 12, NEGATE = 13 };
    explicit SSC_Operator(int c) : SSC_Node(OPERATOR), code(c) {}
    void process() override;
    int code;
};

// A numeric literal. The lexer gives numbers no value, so a query that uses
// one is refused rather than translated with an arbitrary value.
struct SSC_Literal : SSC_Node {
    SSC_Literal() : SSC_Node(LITERAL) {}
    void process() override;
};

// An expression tree: a node (null in an empty tree) and the operand subtrees
// (a unary operator keeps its operand on the left). Owns its node and its
// subtrees; destruction is iterative, so a long chain of operators read from
// the input cannot exhaust the call stack.
template <class T> struct BinTree {
    BinTree() = default;
    BinTree(T* n, BinTree* l = nullptr, BinTree* r = nullptr) : node(n), left(l), right(r) {}
    BinTree(const BinTree&) = delete;
    BinTree& operator=(const BinTree&) = delete;
    ~BinTree() {
        delete node;
        std::vector<BinTree*> pending;
        detachChildren(pending);
        while (!pending.empty()) {
            BinTree* t = pending.back();
            pending.pop_back();
            t->detachChildren(pending);
            delete t;   // no children left: no recursion
        }
    }
    T* node = nullptr;
    BinTree* left = nullptr;
    BinTree* right = nullptr;

private:
    void detachChildren(std::vector<BinTree*>& out) {
        if (left) out.push_back(left);
        if (right) out.push_back(right);
        left = right = nullptr;
    }
};

using SSC_Tree = BinTree<SSC_Node>;

// The select items in select-list order. Owns its trees.
struct SelectList : std::list<SSC_Tree*> {
    SelectList() = default;
    SelectList(const SelectList&) = delete;
    SelectList& operator=(const SelectList&) = delete;
    ~SelectList() { for (SSC_Tree* t : *this) delete t; }
    // Translates every select item, in order, into a head argument.
    void process() const;
};

// One relation declaration of a schema statement.
using RelationDeclaration = std::pair<std::string, std::vector<std::string>>;

// ---------------------------------------------------------------- operations

// A fresh translation state for one file, and the name of its first query
// (which also becomes the predicate whose tuples are printed).
void begin_sql_file();
// Frees the translation state; the rules already appended to IDB stay.
void end_sql_file();
// Declares the attributes of a relation (replacing an earlier declaration).
void register_schema(const std::string& relation, const std::vector<std::string>& attributes);
// A WITH element: its SELECT blocks define `name`, whose attributes are `columns`.
void begin_with_element(const std::string& name, const std::vector<std::string>& columns);
void end_with_element();
// The predicate of the next query statement of the file.
void next_query_name();
// Registers a FROM item: correlation C (the alias, or the relation name) for relation R.
void newcorrelation(const std::string& correlation, const std::string& relation);
// Translates the SELECT block just read into one rule and resets the block state.
void translate_select_block(const SelectList& select, SSC_Tree* condition);
// Ends the process for a construct the translation does not support:
// "In statement ending at line N:" and "Error: <what> not supported yet.",
// status 4.
[[noreturn]] void sql_unsupported(const char* what);

// The predicate whose tuples the result printer writes: the first query of
// the SQL files read (empty when none was read).
extern std::string SQL_Interesting_Predicate;
