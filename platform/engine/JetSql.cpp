/*
 * Splits a statement into tokens, marks changes on them, and joins them again as SQLite text.
 * TranslateSql drives the work: Tokenize cuts the text, the Rewrite functions and
 * RefuseForeignOperators set flags and attach text to tokens, and Emit writes the result and
 * numbers the parameters. Tokens are marked and not erased, so an index found by one step still
 * holds in the next. Parenthesis depth tells a SELECT's own words from those of its subqueries.
 * For a SELECT on one table, the row id column is attached after the first Emit and a second Emit
 * gives the live text.
 */
#include "JetSql.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "EngineError.h"
#include "OdaEngine.h"
#include "OleDate.h"

namespace oda {

namespace {

enum class Tok { Space, Word, Name, String, Number, Date, Param, Symbol };

struct Token {
  Tok kind = Tok::Symbol;
  std::string text;   // as written
  std::string value;  // names, strings, dates, parameters: the content
  int depth = 0;      // parenthesis depth before the token
  // Hides only the token's own text: Emit still writes before and after, so text may be attached
  // to a removed token.
  bool removed = false;
  std::string replacement;
  bool replaced = false;
  std::string after;   // text emitted after the token
  std::string before;  // text emitted before the token
};

// Bytes from 0x80 up count as letters, which keeps a name with multi-byte UTF-8 characters in one
// Word. The parameter is an unsigned char because isalnum is undefined for negative values.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// Only a bare Word can match, so a bracketed [Select] or a quoted "top" is not taken for a
// keyword.
bool Is(const Token& t, const char* word) {
  return t.kind == Tok::Word && strcasecmp(t.text.c_str(), word) == 0;
}

// Callers go on without a return after this, so Fail must leave by raising; coming back from a
// noreturn function is undefined behaviour.
[[noreturn]] void SyntaxError(const std::string& what) {
  Fail(ODA_ERR_SQL, "Syntax error in the SQL statement: " + what);
}

// Reads a run delimited by `close`, where a doubled `close` stands for one.
std::string Delimited(std::string_view sql, size_t& pos, char close, const char* what) {
  std::string value;
  // Steps over the opening delimiter; on return pos is just past the closing one.
  ++pos;
  for (;;) {
    if (pos >= sql.size()) SyntaxError(std::string("unterminated ") + what + ".");
    char c = sql[pos++];
    if (c == close) {
      // "]" is left out of the doubling rule: a bracketed name ends at its first "]". With quotes,
      // 'it''s' gives it's.
      if (pos < sql.size() && sql[pos] == close && close != ']') {
        value += c;
        ++pos;
        continue;
      }
      return value;
    }
    value += c;
  }
}

// The text fields of the tokens, joined in order, give the input back, blanks included, so
// whatever no step touches keeps its spelling.
std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  size_t pos = 0;
  int depth = 0;
  while (pos < sql.size()) {
    size_t start = pos;
    unsigned char c = sql[pos];
    Token t;
    t.kind = Tok::Symbol;
    t.depth = depth;
    if (std::isspace(c)) {
      while (pos < sql.size() && std::isspace(static_cast<unsigned char>(sql[pos]))) ++pos;
      t.kind = Tok::Space;
    } else if (c == '\'' || c == '"') {
      // Double quotes enclose text in this dialect, while SQLite reads them as a name. The kind
      // String makes Emit write the value in single quotes.
      t.kind = Tok::String;
      t.value = Delimited(sql, pos, static_cast<char>(c), "text");
    } else if (c == '[') {
      t.kind = Tok::Name;
      t.value = Delimited(sql, pos, ']', "name");
    } else if (c == '`') {
      t.kind = Tok::Name;
      t.value = Delimited(sql, pos, '`', "name");
    } else if (c == '#') {
      // There is no doubling here: the next "#" ends the literal. Its content is not checked until
      // Emit calls DateNumber.
      size_t end = sql.find('#', pos + 1);
      if (end == std::string_view::npos) SyntaxError("unterminated date.");
      t.kind = Tok::Date;
      t.value = std::string(sql.substr(pos + 1, end - pos - 1));
      pos = end + 1;
    } else if (c == ':' && pos + 1 < sql.size() &&
               IsWordChar(static_cast<unsigned char>(sql[pos + 1]))) {
      // A ":" with no word character after it does not get here and becomes a plain Symbol.
      ++pos;
      while (pos < sql.size() && IsWordChar(static_cast<unsigned char>(sql[pos]))) ++pos;
      t.kind = Tok::Param;
      t.value = std::string(sql.substr(start + 1, pos - start - 1));
    } else if (std::isdigit(c) || (c == '.' && pos + 1 < sql.size() &&
                                   std::isdigit(static_cast<unsigned char>(sql[pos + 1])))) {
      // A sign belongs to the number only straight after an e: 1e-5 is one token, while 1+2 gives
      // three.
      while (
          pos < sql.size() &&
          (std::isalnum(static_cast<unsigned char>(sql[pos])) || sql[pos] == '.' ||
           ((sql[pos] == '+' || sql[pos] == '-') && (sql[pos - 1] == 'e' || sql[pos - 1] == 'E'))))
        ++pos;
      t.kind = Tok::Number;
    } else if (IsWordChar(c)) {
      while (pos < sql.size() && IsWordChar(static_cast<unsigned char>(sql[pos]))) ++pos;
      t.kind = Tok::Word;
    } else {
      static const char* const pairs[] = {"<=", ">=", "<>", "!=", "||", "=="};
      ++pos;
      for (const char* p : pairs)
        if (c == p[0] && pos < sql.size() && sql[pos] == p[1]) {
          ++pos;
          break;
        }
      if (c == '(') ++depth;
      // A ")" gets the same depth as its "(", and what lies between them is deeper. In f(a) the
      // depths are f 0, "(" 0, a 1, ")" 0. Closing, Opening and the end search in RewriteTop rely
      // on this.
      if (c == ')') t.depth = --depth;
    }
    t.text = std::string(sql.substr(start, pos - start));
    tokens.push_back(std::move(t));
  }
  return tokens;
}

// Index of the next token that is not blank, or tokens.size().
size_t Next(const std::vector<Token>& tokens, size_t i) {
  // The token at i itself is not considered. Starting from tokens.size() answers tokens.size()
  // again, so calls can be chained and only the last index tested. Removed tokens are still found.
  for (++i; i < tokens.size(); ++i)
    if (tokens[i].kind != Tok::Space) return i;
  return tokens.size();
}

size_t First(const std::vector<Token>& tokens) {
  // A run of blanks is a single token, so at most one has to be skipped. For an empty list 0
  // equals tokens.size(), which TranslateSql takes as an empty statement.
  return tokens.empty() ? 0 : (tokens[0].kind == Tok::Space ? Next(tokens, 0) : 0);
}

// Doubles the quote character inside the text: it's with a single quote becomes 'it''s'.
std::string Escaped(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}

std::string DateNumber(const std::string& literal) {
  double value;
  if (!ParseDateLiteral(literal, value)) SyntaxError("invalid date #" + literal + "#.");
  char buffer[40];
  // 17 significant digits bring back the same double when read again, so a date compares equal to
  // a stored value with the same bits. The longest such output is 24 characters, well within the
  // buffer.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// SELECT [ALL|DISTINCT|DISTINCTROW] [TOP n]: removes TOP n and puts LIMIT n at
// the end of that SELECT. Returns the index of the last token of the prefix.
size_t RewriteTop(std::vector<Token>& tokens, size_t select) {
  size_t last = select;
  size_t i = Next(tokens, select);
  if (i < tokens.size() &&
      (Is(tokens[i], "ALL") || Is(tokens[i], "DISTINCT") || Is(tokens[i], "DISTINCTROW"))) {
    // Only the output changes. The text stays DISTINCTROW, and SingleTable tests for that word
    // later.
    if (Is(tokens[i], "DISTINCTROW")) {
      tokens[i].replacement = "DISTINCT";
      tokens[i].replaced = true;
    }
    last = i;
    i = Next(tokens, i);
  }
  if (i >= tokens.size() || !Is(tokens[i], "TOP")) return last;
  size_t n = Next(tokens, i);
  if (n >= tokens.size() || tokens[n].kind != Tok::Number) SyntaxError("TOP needs a number.");
  size_t after = Next(tokens, n);
  if (after < tokens.size() && Is(tokens[after], "PERCENT"))
    Fail(ODA_ERR_NOT_SUPPORTED, "TOP n PERCENT is not supported.");
  // Hides TOP, the number and the blanks between them; the blank after the number goes too, so
  // SELECT TOP 5 a becomes SELECT a.
  for (size_t k = i; k <= n; ++k) tokens[k].removed = true;
  if (n + 1 < tokens.size() && tokens[n + 1].kind == Tok::Space) tokens[n + 1].removed = true;
  int depth = tokens[select].depth;
  size_t end = n + 1;
  // Finds where this SELECT ends: at a token of lower depth, at a ";" of its own depth, or at the
  // end of the list. In (SELECT TOP 3 id FROM u) the SELECT has depth 1 and the ")" depth 0, so
  // LIMIT 3 lands after u, inside the parentheses.
  while (end < tokens.size() && tokens[end].depth >= depth &&
         !(tokens[end].depth == depth && tokens[end].text == ";"))
    ++end;
  std::string limit = " LIMIT " + tokens[n].text;
  // Put the limit after the last token of the SELECT (before trailing blanks).
  size_t lastToken = end;
  // The bound n + 1 keeps lastToken - 1 from falling below n. If nothing follows the number, the
  // limit hangs on the removed number itself and is still written.
  while (lastToken > n + 1 &&
         (tokens[lastToken - 1].kind == Tok::Space || tokens[lastToken - 1].removed))
    --lastToken;
  tokens[lastToken - 1].after += limit;
  return n;
}

// Delete * from / Delete Table.* from.
void RewriteDelete(std::vector<Token>& tokens, size_t del) {
  size_t i = Next(tokens, del);
  if (i < tokens.size() && tokens[i].text == "*") {
    tokens[i].removed = true;
  } else if (i < tokens.size() && (tokens[i].kind == Tok::Word || tokens[i].kind == Tok::Name) &&
             !Is(tokens[i], "FROM")) {
    // Testing star is enough for both, since Next answers tokens.size() again when dot is already
    // there.
    size_t dot = Next(tokens, i), star = Next(tokens, dot);
    if (star < tokens.size() && tokens[dot].text == "." && tokens[star].text == "*")
      for (size_t k = i; k <= star; ++k) tokens[k].removed = true;
  }
}

// UPDATE t SET t.a = 1: SQLite names the assigned fields without the table.
void RewriteUpdate(std::vector<Token>& tokens, size_t update) {
  size_t i = update;
  while (i < tokens.size() && !(tokens[i].depth == 0 && Is(tokens[i], "SET"))) ++i;
  bool atStart = true;
  for (; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Tok::Space) continue;
    // Names in the condition may keep their table, so the work stops here.
    if (t.depth == 0 && Is(t, "WHERE")) break;
    // A comma inside a call is deeper than 0 and starts no new assignment.
    if (t.depth == 0 && (Is(t, "SET") || t.text == ",")) {
      atStart = true;
      continue;
    }
    if (atStart && (t.kind == Tok::Word || t.kind == Tok::Name)) {
      size_t dot = Next(tokens, i), field = Next(tokens, dot);
      if (field < tokens.size() && tokens[dot].text == "." &&
          (tokens[field].kind == Tok::Word || tokens[field].kind == Tok::Name)) {
        // Hides the table and the dot: SET t.a = 1, t.b = t.c becomes SET a = 1, b = t.c. The
        // right side stays qualified because atStart is false by then.
        for (size_t k = i; k <= dot; ++k) tokens[k].removed = true;
        i = field;
      }
    }
    atStart = false;
  }
}

// Index of the previous token that is not blank, or tokens.size().
size_t Previous(const std::vector<Token>& tokens, size_t i) {
  while (i-- > 0)
    if (tokens[i].kind != Tok::Space) return i;
  return tokens.size();
}

// Words that are neither an operand nor a function name. Without AND here, the left operand in AND
// (a) + 1 would be taken as the call AND (a), and the wrapper would swallow the AND.
bool IsKeyword(const Token& t) {
  static const char* const words[] = {"CASE", "END",   "NOT", "SELECT",  "EXISTS",  "AND",  "OR",
                                      "LIKE", "IS",    "IN",  "BETWEEN", "WHEN",    "THEN", "ELSE",
                                      "FROM", "WHERE", "AS",  "ON",      "DISTINCT"};
  for (const char* w : words)
    if (Is(t, w)) return true;
  return false;
}

bool IsValue(const Token& t) {
  return t.kind == Tok::Name || t.kind == Tok::String || t.kind == Tok::Number ||
         t.kind == Tok::Date || t.kind == Tok::Param || (t.kind == Tok::Word && !IsKeyword(t));
}

// The token that closes the parenthesis opened at `open`.
size_t Closing(const std::vector<Token>& tokens, size_t open) {
  // Equal depth identifies the partner. A parenthesis within a string cannot match, because that
  // token's text includes its quotes.
  for (size_t k = open + 1; k < tokens.size(); ++k)
    if (tokens[k].text == ")" && tokens[k].depth == tokens[open].depth) return k;
  return tokens.size();
}

size_t Opening(const std::vector<Token>& tokens, size_t close) {
  for (size_t k = close; k-- > 0;)
    if (tokens[k].text == "(" && tokens[k].depth == tokens[close].depth) return k;
  return tokens.size();
}

// The first and last token of the operand next to an operator: a value, a
// qualified name, a call or a parenthesised expression; false when there is
// none (a sign, another operator).
bool OperandBefore(const std::vector<Token>& tokens, size_t op, size_t& first, size_t& last) {
  last = Previous(tokens, op);
  if (last >= tokens.size()) return false;
  if (tokens[last].text == ")") {
    first = Opening(tokens, last);
    if (first >= tokens.size()) return false;
    // A word before the parenthesis that is no keyword makes it a call, so the operand starts at
    // the function's name.
    size_t name = Previous(tokens, first);
    if (name < tokens.size() && tokens[name].kind == Tok::Word && !IsKeyword(tokens[name]))
      first = name;
    return true;
  }
  if (!IsValue(tokens[last])) return false;
  first = last;
  for (;;) {
    size_t dot = Previous(tokens, first), name = Previous(tokens, dot);
    if (name >= tokens.size() || tokens[dot].text != "." || !IsValue(tokens[name])) return true;
    first = name;
  }
}

bool OperandAfter(const std::vector<Token>& tokens, size_t op, size_t& first, size_t& last) {
  first = Next(tokens, op);
  if (first >= tokens.size()) return false;
  if (tokens[first].text == "(") {
    last = Closing(tokens, first);
    return last < tokens.size();
  }
  if (!IsValue(tokens[first])) return false;
  last = first;
  size_t open = Next(tokens, first);
  // Only a bare word can name a function here; a bracketed name followed by "(" is not taken as a
  // call.
  if (tokens[first].kind == Tok::Word && open < tokens.size() && tokens[open].text == "(") {
    last = Closing(tokens, open);
    return last < tokens.size();
  }
  for (;;) {
    size_t dot = Next(tokens, last), name = Next(tokens, dot);
    // Extends the operand over each further qualifier, so in + t.a it runs from t to a.
    if (name >= tokens.size() || tokens[dot].text != "." || !IsValue(tokens[name])) return true;
    last = name;
  }
}

// Operators of the dialect that SQLite parses with another meaning would give
// plausible wrong values: they are refused. "a & b" joins texts; "Format" formats
// a value with a pattern; "+" joins texts, and its operands are checked as the
// statement runs (oda_num refuses a text), since only then are their types known.
void RefuseForeignOperators(std::vector<Token>& tokens) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Tok::Symbol && t.text == "&")
      Fail(ODA_ERR_NOT_SUPPORTED, "The operator & (joining texts) is not supported.");
    // The parenthesis is required, so a field named Format can still be used.
    if (Is(t, "FORMAT")) {
      size_t open = Next(tokens, i);
      if (open < tokens.size() && tokens[open].text == "(")
        Fail(ODA_ERR_NOT_SUPPORTED, "The function Format is not supported.");
    }
    if (t.kind != Tok::Symbol || t.text != "+") continue;
    // Each side is wrapped on its own, and a side without an operand, such as that of a leading
    // sign, is left alone. An operand between two plus signs is wrapped twice: a + b + c becomes
    // oda_num(a) + oda_num(oda_num(b)) + oda_num(c). The new text goes in front of an existing
    // before and behind an existing after, which keeps the calls nested.
    size_t first, last;
    if (OperandBefore(tokens, i, first, last)) {
      tokens[first].before = "oda_num(" + tokens[first].before;
      tokens[last].after += ")";
    }
    if (OperandAfter(tokens, i, first, last)) {
      tokens[first].before = "oda_num(" + tokens[first].before;
      tokens[last].after += ")";
    }
  }
}

// Names compare without case; 0 means the result type is not known here.
uint16_t FunctionType(const std::string& name) {
  static const struct {
    const char* name;
    uint16_t type;
  } known[] = {{"count", ODA_LONG}, {"datediff", ODA_LONG}, {"now", ODA_DATE},
               {"date", ODA_DATE},  {"sum", ODA_DOUBLE},    {"avg", ODA_DOUBLE}};
  for (const auto& k : known)
    if (strcasecmp(k.name, name.c_str()) == 0) return k.type;
  return 0;
}

// The select list of the top-level SELECT: the result types of function items.
std::vector<uint16_t> ItemTypes(const std::vector<Token>& tokens, size_t listStart) {
  std::vector<uint16_t> types;
  bool atStart = true;
  for (size_t i = listStart; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Tok::Space || t.removed) continue;
    if (t.depth == 0 && Is(t, "FROM")) break;
    if (t.depth == 0 && t.text == ",") {
      atStart = true;
      continue;
    }
    // How many columns a star stands for is not known here, so positions could no longer be
    // matched and the whole list is given up. The star in Count(*) has depth 1 and does not count.
    if (t.depth == 0 && t.text == "*") return {};
    if (atStart) {
      size_t open = Next(tokens, i);
      // The first token of an item decides: Count(*), a gives ODA_LONG, 0.
      bool call = t.kind == Tok::Word && open < tokens.size() && tokens[open].text == "(";
      types.push_back(call ? FunctionType(t.text) : 0);
    }
    atStart = false;
  }
  return types;
}

// The one table of a simple top-level SELECT, and the name that qualifies its
// row id; empty when the result cannot be updatable.
bool SingleTable(const std::vector<Token>& tokens, size_t select, std::string& table,
                 std::string& qualifier) {
  size_t i = Next(tokens, select);
  if (i < tokens.size() && (Is(tokens[i], "DISTINCT") || Is(tokens[i], "DISTINCTROW")))
    return false;
  size_t from = tokens.size();
  for (size_t k = select + 1; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    // Words inside parentheses are passed over, so a subquery in the condition does not rule out a
    // live result.
    if (t.depth != 0 || t.kind != Tok::Word) continue;
    static const char* const blockers[] = {"GROUP",  "HAVING", "UNION", "INTERSECT",
                                           "EXCEPT", "JOIN",   "SELECT"};
    for (const char* b : blockers)
      if (Is(t, b)) return false;
    // Keeps the first FROM at depth 0.
    if (Is(t, "FROM") && from == tokens.size()) from = k;
  }
  if (from == tokens.size()) return false;
  std::vector<const Token*> items;
  for (size_t k = Next(tokens, from); k < tokens.size(); k = Next(tokens, k)) {
    const Token& t = tokens[k];
    // The trailing ";" was marked removed by TranslateSql and must not count as part of the table
    // clause.
    if (t.removed) continue;
    if (t.depth == 0 && (Is(t, "WHERE") || Is(t, "ORDER") || t.text == ";")) break;
    items.push_back(&t);
  }
  auto isName = [](const Token* t) { return t->kind == Tok::Word || t->kind == Tok::Name; };
  auto nameOf = [](const Token* t) { return t->kind == Tok::Name ? t->value : t->text; };
  // A subquery in place of the table starts with "(", which is no name.
  if (items.empty() || !isName(items[0])) return false;
  table = nameOf(items[0]);
  qualifier = table;
  if (items.size() == 1) return true;
  if (items.size() == 2 && isName(items[1]) && !Is(*items[1], "AS")) {
    // Once a table has an alias, SQLite knows it only by that alias, so the row id must be
    // qualified with it: FROM t x needs "x".rowid.
    qualifier = nameOf(items[1]);
    return true;
  }
  if (items.size() == 3 && Is(*items[1], "AS") && isName(items[2])) {
    qualifier = nameOf(items[2]);
    return true;
  }
  // Other shapes end here, such as a, b with its three tokens and no AS. The table name is already
  // set by then; the caller clears it.
  return false;
}

// Leaves the tokens unchanged, so it can run again after more text has been attached.
std::string Emit(const std::vector<Token>& tokens, std::vector<std::string>& params) {
  std::string out;
  for (const Token& t : tokens) {
    out += t.before;
    if (!t.removed) {
      if (t.replaced) {
        out += t.replacement;
      } else {
        switch (t.kind) {
          case Tok::String:
            out += Escaped(t.value, '\'');
            break;
          case Tok::Name:
            out += QuoteName(t.value);
            break;
          case Tok::Date:
            out += DateNumber(t.value);
            break;
          case Tok::Param: {
            size_t index = 0;
            // A name seen before, compared without case, gets its old number: a = :x AND b = :X
            // gives ?1 twice and one entry in params.
            while (index < params.size() && strcasecmp(params[index].c_str(), t.value.c_str()))
              ++index;
            if (index == params.size()) params.push_back(t.value);
            out += "?" + std::to_string(index + 1);
            break;
          }
          default:
            out += t.text;
        }
      }
    }
    out += t.after;
  }
  return out;
}

}  // namespace

std::string QuoteName(std::string_view name) { return Escaped(name, '"'); }

TranslatedSql TranslateSql(std::string_view sql) {
  std::vector<Token> tokens = Tokenize(sql);
  TranslatedSql result;
  // A trailing ";" ends the statement.
  for (size_t i = tokens.size(); i-- > 0;) {
    if (tokens[i].kind == Tok::Space) continue;
    // Only the last token that is not blank is looked at; a ";" further in stays in the text.
    if (tokens[i].text == ";" && tokens[i].depth == 0) tokens[i].removed = true;
    break;
  }
  size_t first = First(tokens);
  if (first >= tokens.size()) Fail(ODA_ERR_SQL, "The SQL statement is empty.");
  // The steps below change tokens in place and never add or erase any, so this reference and the
  // stored indexes stay valid.
  const Token& head = tokens[first];
  if (Is(head, "SELECT"))
    result.kind = StatementKind::Select;
  else if (Is(head, "INSERT"))
    result.kind = StatementKind::Insert;
  else if (Is(head, "UPDATE"))
    result.kind = StatementKind::Update;
  else if (Is(head, "DELETE"))
    result.kind = StatementKind::Delete;

  size_t selectPrefixEnd = first;
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Subqueries and the SELECT of an INSERT are covered too, each with its own limit. Only the
    // prefix end of the leading SELECT is kept, as the select list starts after it.
    if (!Is(tokens[i], "SELECT")) continue;
    size_t end = RewriteTop(tokens, i);
    if (i == first) selectPrefixEnd = end;
  }
  RefuseForeignOperators(tokens);
  if (result.kind == StatementKind::Delete) RewriteDelete(tokens, first);
  if (result.kind == StatementKind::Update) RewriteUpdate(tokens, first);

  // Must come before the row id column is attached below, since this text is the one without it.
  result.sql = Emit(tokens, result.params);
  if (result.kind != StatementKind::Select) return result;

  // The positions match the columns of sql; in liveSql each column stands one place later.
  result.itemTypes = ItemTypes(tokens, selectPrefixEnd + 1);
  std::string qualifier;
  if (SingleTable(tokens, first, result.table, qualifier)) {
    // Goes right after the prefix: SELECT DISTINCTROW never gets here, and SELECT a FROM t becomes
    // SELECT "t".rowid AS "__oda_rowid", a FROM t. After TOP n it hangs on the removed number,
    // which Emit still follows with this text.
    tokens[selectPrefixEnd].after =
        " " + QuoteName(qualifier) + ".rowid AS \"__oda_rowid\"," + tokens[selectPrefixEnd].after;
    // The list is dropped after use: the same tokens in the same order give the same numbers, so
    // result.params serves both texts.
    std::vector<std::string> liveParams;
    result.liveSql = Emit(tokens, liveParams);
  } else {
    // SingleTable may have filled in a name before it refused, and an empty table marks a result
    // that is not updatable.
    result.table.clear();
  }
  return result;
}

}  // namespace oda
