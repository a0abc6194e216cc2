// Downloading 10 MiB over HTTP from a server on the loopback address, once
// with nothing else to do and once with a timer that is always due (interval
// 1 ms), so that reading has to leave the message loop its turn again and
// again. Medians of five runs each. The last line is the ratio of the two;
// it should stay at 2 or below.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchMain.h"
#include "ClassRegistry.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "HttpClient.h"
#include "HttpTestServer.h"
#include "Pictures.h"

namespace {

constexpr std::size_t kDocumentSize = 10u << 20;
constexpr int kRuns = 5;

class TTicks : public TObject {
  KL_CLASS(TTicks, TObject)
 public:
  void Tick(TObject*) { ++count; }
  long count = 0;
};

struct TRun {
  double seconds = -1;
  long ticks = 0;
};

TRun Download(const std::string& Reply, bool WithTimer) {
  HttpTestServer server(1, [&](int, const std::string&) { return Reply; });
  THttpClient* client = Create<THttpClient>(nullptr);
  client->OnDocData = TDocDataEvent();  // the body is counted, not kept
  client->SetURL("http://127.0.0.1:" + server.Port() + "/file.bin");
  TTicks ticks;
  TTimer* timer = nullptr;
  if (WithTimer) {
    timer = Create<TTimer>(nullptr);
    timer->SetInterval(1);
    timer->OnTimer = TNotifyEvent(&ticks, &TTicks::Tick);
    timer->SetEnabled(true);
  }
  TRun run;
  const double start = BenchSeconds();
  try {
    client->RunRequest(RequestGet);
    if (client->ReceivedCount() == static_cast<int64_t>(kDocumentSize))
      run.seconds = BenchSeconds() - start;
  } catch (const Exception& e) {
    std::printf("the download failed: %s\n", e.Message().c_str());
  }
  if (timer) timer->Free();
  run.ticks = ticks.count;
  client->Free();
  // The server waits for the client's close.
  while (!server.Done()) {
    Application->ProcessMessages();
    Sleep(1);
  }
  return run;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

}  // namespace

int main() {
  return RunBenchmark({ClassRegistryUnit, GraphicsUnit, FormsUnit}, [] {
    std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kDocumentSize) +
                        "\r\n\r\n" + std::string(kDocumentSize, 'x');
    std::vector<double> plain, timed;
    long ticks = 0;
    for (int i = 0; i < kRuns; ++i) {
      TRun a = Download(reply, false);
      TRun b = Download(reply, true);
      if (a.seconds < 0 || b.seconds < 0) return 1;
      plain.push_back(a.seconds);
      timed.push_back(b.seconds);
      ticks += b.ticks;
    }
    const double without = Median(plain), with = Median(timed);
    std::printf("10 MiB download, median of %d: %.0f ms without a timer (%.1f MB/s)\n", kRuns,
                without * 1e3, kDocumentSize / without / 1e6);
    std::printf("with a timer always due: %.0f ms (%.1f MB/s), %.1f ticks per run\n", with * 1e3,
                kDocumentSize / with / 1e6, static_cast<double>(ticks) / kRuns);
    std::printf("ratio with a timer / without: %.2f\n", with / without);
    return 0;
  });
}
