/*
 * Derives currency and date formats, an edit mask and a smart input pattern from the system's
 * format settings and keeps them in one shared controller, made on first request. The free
 * functions turn settings into format strings, and UpdateFormats stores their results, at
 * construction and again after a change of the regional settings. Such a change arrives as a
 * window message; WndProc rereads the settings, refreshes the formats and then tells the
 * listeners. The window exists only while there are listeners, so without them no change is
 * noticed here.
 */
#include "kxFormatController.h"

#include <algorithm>

#include "FormatSettings.h"
#include "kxDateUtils.h"
#include "kxFinally.h"

namespace {

TkxFormatController* formatController = nullptr;

// Also clears the pointer, so a later GetFormatController would create a new controller instead of
// returning a freed one.
void FinalizeFormatController() { FreeAndNil(formatController); }

}  // namespace

const TUnitEntry kxFormatControllerUnit = {"kxFormatController", nullptr, FinalizeFormatController};

TkxFormatController* GetFormatController() {
  if (!formatController) formatController = ::Create<TkxFormatController>();
  return formatController;
}

// Builds the positive and negative sections, parted by a semicolon. With "$", two decimals and
// both format codes 0 the result is "$,0.00;($,0.00)".
AnsiString GetCurrencyFormat(const TFormatSettings& ASettings) {
  AnsiString number = ",0.";
  number += AnsiString(ASettings.CurrencyDecimals, '0');
  AnsiString c;
  for (char ch : ASettings.CurrencyString) {
    // Comma and point have a meaning of their own in a number format, so they are quoted to appear
    // literally: "kr." becomes "kr'.'".
    if (ch == ',' || ch == '.')
      c += AnsiString("'") + ch + "'";
    else
      c += ch;
  }
  AnsiString positive;
  if (!c.empty()) {
    switch (ASettings.CurrencyFormat) {
      case 1:
        positive = number + c;
        break;
      case 2:
        positive = c + " " + number;
        break;
      case 3:
        positive = number + " " + c;
        break;
      default:
        positive = c + number;
        break;
    }
  }
  const AnsiString& n = number;
  AnsiString negative;
  // The codes 0 to 15 are those Windows uses for negative currency amounts; another code puts a
  // minus before the positive form.
  switch (ASettings.NegCurrFormat) {
    case 0:
      negative = "(" + c + n + ")";
      break;
    case 1:
      negative = "-" + c + n;
      break;
    case 2:
      negative = c + "-" + n;
      break;
    case 3:
      negative = c + n + "-";
      break;
    case 4:
      negative = "(" + n + c + ")";
      break;
    case 5:
      negative = "-" + n + c;
      break;
    case 6:
      negative = n + "-" + c;
      break;
    case 7:
      negative = n + c + "-";
      break;
    case 8:
      negative = "-" + n + " " + c;
      break;
    case 9:
      negative = "-" + c + " " + n;
      break;
    case 10:
      negative = n + " " + c + "-";
      break;
    case 11:
      negative = c + " " + n + "-";
      break;
    case 12:
      negative = c + " " + "-" + n;
      break;
    case 13:
      negative = n + "-" + " " + c;
      break;
    case 14:
      negative = "(" + c + " " + n + ")";
      break;
    case 15:
      negative = "(" + n + " " + c + ")";
      break;
    default:
      negative = "-" + positive;
      break;
  }
  return positive + ";" + negative;
}

// Turns "d/M/yyyy" into "!99/99/9999;1; ". The tail keeps the literals in the edited text and
// shows blanks as spaces. A format with an era ('g') gets an empty mask.
AnsiString GetDateEditMask(const AnsiString& AShortDateFormat) {
  if (AShortDateFormat.find('g') != AnsiString::npos) return AnsiString();
  AnsiString mask = "!";
  std::size_t i = 0;
  while (i < AShortDateFormat.size()) {
    char ch = AShortDateFormat[i];
    if (ch == 'M' || ch == 'd' || ch == 'e' || ch == 'y') {
      std::size_t run = 1;
      while (i + run < AShortDateFormat.size() && AShortDateFormat[i + run] == ch) ++run;
      if (run > 2)
        mask += ch == 'e' ? "99" : ch == 'y' ? "9999" : "lll";
      else
        mask += "99";
      i += run;
    } else {
      mask += ch;
      ++i;
    }
  }
  return mask + ";1; ";
}

// Doubles a lone d or M, so "d/M/yyyy" gives "dd/MM/yyyy". With AShort the first run of more than
// three M is cut to three, turning "MMMM" into "MMM".
AnsiString GetDateDisplayFormat(const AnsiString& AShortDateFormat, bool AShort) {
  const AnsiString& f = AShortDateFormat;
  AnsiString result;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char ch = f[i];
    bool single = (ch == 'd' || ch == 'M') && (i == 0 || f[i - 1] != ch) &&
                  (i + 1 == f.size() || f[i + 1] != ch);
    result += ch;
    if (single) result += ch;
  }
  if (AShort) {
    std::size_t start = result.find('M');
    while (start != AnsiString::npos) {
      std::size_t end = start;
      while (end < result.size() && result[end] == 'M') ++end;
      if (end - start > 3) {
        result.erase(start + 3, end - start - 3);
        break;
      }
      start = result.find('M', end);
    }
  }
  return result;
}

void TkxFormatController::AfterConstruction() {
  TObject::AfterConstruction();
  UpdateFormats();
}

TkxFormatController::~TkxFormatController() {
  if (window_) DeallocateHWnd(window_);
  window_ = nullptr;
  listeners_.clear();
}

// The input pattern is built from dateDisplayFormat_ and so must come after it. For the first day
// of the week, Monday goes from 0 to 1 and Sunday from 6 to 0.
void TkxFormatController::UpdateFormats() {
  const TFormatSettings& settings = FormatSettings();
  currencyFormat_ = GetCurrencyFormat(settings);
  // The settings count from Monday; here 0 is Sunday.
  firstDayOfWeek_ = (settings.FirstDayOfWeek + 1) % 7;
  dateEditMask_ = GetDateEditMask(settings.ShortDateFormat);
  dateDisplayFormat_ = GetDateDisplayFormat(settings.ShortDateFormat, false);
  shortDateDisplayFormat_ = GetDateDisplayFormat(settings.ShortDateFormat, true);
  smartInputPattern_ = BuildSmartInputPattern(true, dateDisplayFormat_);
}

// A listener is held once however often it is added, so a single removal is enough. The first one
// opens the window.
void TkxFormatController::AddListener(IkxFormatControllerListener* AListener) {
  if (std::find(listeners_.begin(), listeners_.end(), AListener) != listeners_.end()) return;
  if (listeners_.empty() && !window_)
    window_ = AllocateHWnd(TWndMethod(this, &TkxFormatController::WndProc));
  listeners_.push_back(AListener);
}

void TkxFormatController::RemoveListener(IkxFormatControllerListener* AListener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), AListener);
  if (it == listeners_.end()) return;
  listeners_.erase(it);
  if (listeners_.empty() && window_) {
    DeallocateHWnd(window_);
    window_ = nullptr;
  }
}

void TkxFormatController::WndProc(TMessage& Message) {
  try {
    // Windows sends this message with the text "intl" when regional settings change. LParam is
    // tested before it is read as a string.
    if (Message.Msg == WM_SETTINGCHANGE && Message.WParam == 0 && Message.LParam &&
        std::string(reinterpret_cast<const char*>(Message.LParam)) == "intl") {
      if (Application && Application->UpdateFormatSettings()) {
        ::UpdateFormatSettings();
        // Must run before the listeners are called, so that they find the new formats.
        UpdateFormats();
        // A listener may remove itself while reformatting.
        std::vector<IkxFormatControllerListener*> listeners = listeners_;
        // Walks a copy, since FormatChanged may alter listeners_. The lookup skips a listener that
        // an earlier one has removed, whose object may be gone.
        for (IkxFormatControllerListener* listener : listeners)
          if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->FormatChanged();
      }
      Message.Result = 0;
      return;
    }
    Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
  } catch (...) {
    // Exceptions end here, so none passes into the system's message dispatch.
    if (Application) Application->HandleException(this);
  }
}

KL_CLASS_IMPL(TkxFormatController)
