#include "ImportText.h"

#include <algorithm>

#include "SysUtils.h"

AnsiString DelimiterOfFirstLine(const AnsiString& Line) {
  const auto tabs = std::count(Line.begin(), Line.end(), '\t');
  const auto commas = std::count(Line.begin(), Line.end(), ',');
  return tabs > commas ? "\t" : ",";
}

AnsiString QualifierOfFirstLine(const AnsiString& Line) {
  return std::count(Line.begin(), Line.end(), '"') > 1 ? "\"" : "";
}

AnsiString ImportColumnHeader(int Column) { return "Field " + IntToStr(Column + 1); }

AnsiString ImportFieldValue(const AnsiString& Text, const AnsiString& Qualifier) {
  if (Qualifier.empty()) return Text;
  const char q = Qualifier[0];
  size_t at = Text.find_first_not_of(' ');
  if (at == AnsiString::npos || Text[at] != q) return Text;
  AnsiString value;
  for (++at; at < Text.size(); ++at) {
    if (Text[at] != q) {
      value += Text[at];
    } else if (at + 1 < Text.size() && Text[at + 1] == q) {
      value += q;
      ++at;
    } else {
      break;
    }
  }
  return value;
}

std::vector<AnsiString> SplitImportLine(const AnsiString& Line, const AnsiString& Delimiter,
                                        const AnsiString& Qualifier) {
  std::vector<AnsiString> fields;
  AnsiString text;
  bool inside = false;
  for (char c : Line) {
    if (!Qualifier.empty() && c == Qualifier[0]) inside = !inside;
    if (Delimiter.empty() || c != Delimiter[0] || inside) {
      text += c;
    } else {
      fields.push_back(ImportFieldValue(text, Qualifier));
      text.clear();
    }
  }
  fields.push_back(ImportFieldValue(text, Qualifier));
  return fields;
}
