// The program-wide formats that editors show values with, made from the
// user's regional settings and made again when the system says they changed
// (the listeners then reformat).
#pragma once

#include <vector>

#include "Forms.h"
#include "StartupTable.h"

class IkxFormatControllerListener {
 public:
  virtual void FormatChanged() = 0;

 protected:
  ~IkxFormatControllerListener() = default;
};

class TkxFormatController : public TObject {
  KL_CLASS_EXTERN(TkxFormatController, TObject)
 public:
  TkxFormatController() = default;
  void AfterConstruction() override;
  ~TkxFormatController() override;

  virtual void WndProc(TMessage& Message);
  virtual void AddListener(IkxFormatControllerListener* AListener);
  virtual void RemoveListener(IkxFormatControllerListener* AListener);

  // Recomputes every format from the current format settings.
  void UpdateFormats();

  const AnsiString& CurrencyFormat() const { return currencyFormat_; }
  const AnsiString& DateDisplayFormat() const { return dateDisplayFormat_; }
  const AnsiString& ShortDateDisplayFormat() const { return shortDateDisplayFormat_; }
  const AnsiString& DateEditMask() const { return dateEditMask_; }
  const AnsiString& SmartInputPattern() const { return smartInputPattern_; }
  // 0 Sunday .. 6 Saturday.
  int FirstDayOfWeek() const { return firstDayOfWeek_; }
  // The hidden window that hears the settings change (0 without listeners).
  HWND WindowHandle() const { return window_; }
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }

 private:
  AnsiString currencyFormat_;
  AnsiString dateDisplayFormat_;
  AnsiString shortDateDisplayFormat_;
  AnsiString dateEditMask_;
  AnsiString smartInputPattern_;
  int firstDayOfWeek_ = 0;
  std::vector<IkxFormatControllerListener*> listeners_;
  HWND window_ = nullptr;
};

// The float format (positive and negative sections) of a currency value.
AnsiString GetCurrencyFormat(const TFormatSettings& ASettings);
// The input mask of date editors for a short date format ("" with an era).
AnsiString GetDateEditMask(const AnsiString& AShortDateFormat);
// Single d and M doubled; with AShort the first run of more than three M cut to three.
AnsiString GetDateDisplayFormat(const AnsiString& AShortDateFormat, bool AShort);

// The one controller, made on first use.
TkxFormatController* GetFormatController();
// Frees the controller at shut-down.
extern const TUnitEntry kxFormatControllerUnit;
