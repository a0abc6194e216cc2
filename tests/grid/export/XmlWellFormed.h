// A small check of XML well-formedness written from the rules of XML 1.0 and
// of namespaces in XML (not from the writers): one root element, tags that
// nest and close by name, quoted attributes without "<" and without repeats,
// text and attribute values whose "&" starts a predefined entity or a
// character reference to an allowed character, no control character other
// than TAB, LF and CR, and processing instructions whose target holds no
// colon and is not "xml" past the start.
#pragma once

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace xml_check {

// Problem moves one cursor through the bytes of the document and picks a branch by what starts
// there: processing instruction, comment, end tag, start tag or text. A stack of open element
// names checks the nesting and also tells whether the cursor is inside the root. The helper
// lambdas share that cursor, so reading a name or skipping space moves the whole walk forward.
// Text and attribute values go through one common check, which uses this character test for
// numeric references. The first problem found ends the walk.
inline bool IsXmlChar(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Empty when the document is well-formed, else what is wrong and where.
inline std::string Problem(const std::string& doc) {
  size_t i = 0;
  std::vector<std::string> open;
  bool rootSeen = false;
  // Reports where the cursor stands now, which may be past the start of the faulty construct.
  auto at = [&](const std::string& what) { return what + " at offset " + std::to_string(i); };
  auto nameStart = [](unsigned char c) {
    // Bytes from 0x80 up count as letters, so names in UTF-8 pass without being decoded.
    return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
  };
  auto nameChar = [&](unsigned char c) {
    return nameStart(c) || std::isdigit(c) || c == '-' || c == '.';
  };
  auto readName = [&]() {
    size_t start = i;
    // Without a valid first character the cursor stays put and the result is empty, which the
    // callers turn into an error.
    if (i < doc.size() && nameStart(static_cast<unsigned char>(doc[i])))
      while (i < doc.size() && nameChar(static_cast<unsigned char>(doc[i]))) ++i;
    return doc.substr(start, i - start);
  };
  auto skipSpace = [&]() {
    while (i < doc.size() && (doc[i] == ' ' || doc[i] == '\t' || doc[i] == '\r' || doc[i] == '\n'))
      ++i;
  };
  // Character data or an attribute value from..to.
  auto chars = [&](size_t from, size_t to) -> std::string {
    for (size_t k = from; k < to; ++k) {
      const auto c = static_cast<unsigned char>(doc[k]);
      if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
        return "control character " + std::to_string(c) + " at offset " + std::to_string(k);
      // Can only strike in attribute values, since a run of text already ends at the next "<".
      if (c == '<') return "raw < at offset " + std::to_string(k);
      if (c != '&') continue;
      const size_t semi = doc.find(';', k);
      // The semicolon must lie inside the checked range; one found later in the document does not
      // close this reference.
      if (semi == std::string::npos || semi >= to)
        return "unterminated reference at offset " + std::to_string(k);
      const std::string ref = doc.substr(k + 1, semi - k - 1);
      if (ref.size() > 1 && ref[0] == '#') {
        const bool hex = ref[1] == 'x';
        const std::string digits = ref.substr(hex ? 2 : 1);
        // At most eight digits, so even FFFFFFFF fits an unsigned long and stoul cannot throw for
        // range.
        if (digits.empty() || digits.size() > 8)
          return "bad reference at offset " + std::to_string(k);
        // Checked first because stoul would accept a sign or leading space and stop quietly at a
        // bad digit. "&#x41;" leaves the digits 41, read in base 16 as 65.
        for (char d : digits)
          if (hex ? !std::isxdigit(static_cast<unsigned char>(d))
                  : !std::isdigit(static_cast<unsigned char>(d)))
            return "bad reference at offset " + std::to_string(k);
        if (!IsXmlChar(std::stoul(digits, nullptr, hex ? 16 : 10)))
          return "reference to a forbidden character &" + ref + "; at offset " + std::to_string(k);
      } else if (ref != "amp" && ref != "lt" && ref != "gt" && ref != "quot" && ref != "apos") {
        return "unknown entity &" + ref + "; at offset " + std::to_string(k);
      }
      k = semi;
    }
    return "";
  };
  while (i < doc.size()) {
    // The longer openings are tested before the bare "<", which they all begin with. A DOCTYPE or
    // CDATA section falls through to the start tag branch and is refused there, as "!" starts no
    // name.
    if (doc.compare(i, 2, "<?") == 0) {
      const size_t start = i;
      i += 2;
      const std::string target = readName();
      if (target.empty()) return at("processing instruction without a target");
      if (target.find(':') != std::string::npos)
        return at("colon in the processing instruction target " + target);
      // The XML declaration may stand only at offset 0; even one space before it makes it
      // misplaced.
      if (start != 0 && (target == "xml" || target == "XML")) return at("misplaced declaration");
      const size_t end = doc.find("?>", i);
      if (end == std::string::npos) return at("unterminated processing instruction");
      i = end + 2;
    } else if (doc.compare(i, 4, "<!--") == 0) {
      const size_t end = doc.find("-->", i + 4);
      if (end == std::string::npos) return at("unterminated comment");
      i = end + 3;
    } else if (doc.compare(i, 2, "</") == 0) {
      i += 2;
      const std::string name = readName();
      if (open.empty() || open.back() != name) return at("unexpected end tag " + name);
      open.pop_back();
      skipSpace();
      if (i >= doc.size() || doc[i] != '>') return at("bad end tag");
      ++i;
    } else if (doc[i] == '<') {
      ++i;
      // An empty stack after a root was seen means that root is already closed.
      if (open.empty() && rootSeen) return at("second root element");
      const std::string name = readName();
      if (name.empty()) return at("element without a name");
      rootSeen = true;
      std::set<std::string> attributes;
      for (;;) {
        // Remembered to tell whether any space was skipped: a="1"b="2" is refused, while ">" and
        // "/>" may follow a value directly and are therefore tested first.
        const size_t before = i;
        skipSpace();
        if (i >= doc.size()) return at("unterminated start tag");
        if (doc.compare(i, 2, "/>") == 0) {
          // An empty element is not pushed, as no end tag will come to pop it.
          i += 2;
          break;
        }
        if (doc[i] == '>') {
          ++i;
          open.push_back(name);
          break;
        }
        if (i == before) return at("attributes not separated by space");
        const std::string attribute = readName();
        if (attribute.empty()) return at("bad attribute");
        if (!attributes.insert(attribute).second) return at("repeated attribute " + attribute);
        skipSpace();
        if (i >= doc.size() || doc[i] != '=') return at("attribute without a value");
        ++i;
        skipSpace();
        if (i >= doc.size() || (doc[i] != '"' && doc[i] != '\'')) return at("unquoted value");
        // Searches for the same quote that opened the value, so the other kind may appear inside.
        const size_t end = doc.find(doc[i], i + 1);
        if (end == std::string::npos) return at("unterminated value");
        if (std::string problem = chars(i + 1, end); !problem.empty()) return problem;
        i = end + 1;
      }
    } else {
      // With no further "<" find returns npos, and min turns that into the document's end.
      const size_t end = std::min(doc.find('<', i), doc.size());
      if (open.empty()) {
        // Outside the root only white space may stand, so even a valid reference is refused here.
        for (size_t k = i; k < end; ++k)
          if (!std::isspace(static_cast<unsigned char>(doc[k])))
            return "text outside the root at offset " + std::to_string(k);
      } else if (std::string problem = chars(i, end); !problem.empty()) {
        return problem;
      }
      i = end;
    }
  }
  // An empty document, or one of comments alone, ends up here.
  if (!rootSeen) return "no root element";
  if (!open.empty()) return "unclosed element " + open.back();
  return "";
}

}  // namespace xml_check
