// Docking: a control docks onto a dock site (by code or dragged with the
// mouse), floats in a host form of its own, and its site hears of it leaving.
#include <gtest/gtest.h>

#include <vector>

#include "ControlRef.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "FormsFixture.h"

namespace {

// Docks, undocks and floats a small panel, by code and by posted mouse messages, and checks what
// its site hears and which parent, bounds and host it ends up with. One TDockLog serves the
// fixture's site and client: its handlers record what they are passed and answer with accept,
// allowUndock and canDock, which a test sets beforehand to make the site refuse. Its counters add
// up within a test, so later checks expect totals. A floating client sits in a host form that
// TearDown frees separately, so a test that leaves one floating has to store it in floatingHost.
class TDockLog : public TObject {
  KL_CLASS(TDockLog, TObject)
 public:
  void Over(TObject*, TDragDockObject* Source, int, int, TDragState State, bool& Accept) {
    // Adds one rectangle and one state per call, so entries with the same index in the two vectors
    // belong together.
    overRects.push_back(Source->DockRect());
    states.push_back(State);
    Accept = accept;
  }
  void Drop(TObject*, TDragDockObject* Source, int X, int Y) {
    dropRect = Source->DockRect();
    dropAt = TPoint(X, Y);
    ++drops;
  }
  void UnDock(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow) {
    undockSite = Sender;
    undockClient = Client;
    undockTarget = NewTarget;
    ++undocks;
    Allow = allowUndock;
  }
  // Leaves the rectangle as it was passed in and answers only whether the site takes part.
  void SiteInfo(TObject*, TControl*, TRect&, TPoint, bool& CanDock) {
    ++siteInfos;
    CanDock = canDock;
  }
  // Leaves the drag object reference untouched and only counts the start.
  void StartDock(TObject*, TDragDockObject*&) { ++starts; }
  void EndDock(TObject*, TObject* Target, int, int) {
    ++ends;
    endTarget = Target;
  }
  std::vector<TRect> overRects;
  std::vector<TDragState> states;
  TRect dropRect;
  TPoint dropAt;
  int drops = 0;
  TObject* undockSite = nullptr;
  TControl* undockClient = nullptr;
  // Starts as an address that no control has, so a later check for nullptr passes only if UnDock
  // ran and was given a null target.
  TWinControl* undockTarget = reinterpret_cast<TWinControl*>(1);
  int undocks = 0;
  int starts = 0;
  int ends = 0;
  TObject* endTarget = nullptr;
  bool accept = true;
  bool allowUndock = true;
  bool canDock = true;
  int siteInfos = 0;
};

class ControlsDocking : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 500, 250);
    site = Create<TPanel>(form);
    site->SetParent(form);
    site->SetBounds(200, 10, 250, 150);
    site->SetDockSite(true);
    site->OnDockOver = TDockOverEvent(&log, &TDockLog::Over);
    site->OnDockDrop = TDockDropEvent(&log, &TDockLog::Drop);
    site->OnUnDock = TUnDockEvent(&log, &TDockLog::UnDock);
    client = Create<TPanel>(form);
    client->SetParent(form);
    // Ends at x = 10 + 150 = 160, clear of the site that begins at 200, so a point on one is never
    // on the other before docking.
    client->SetBounds(10, 10, 150, 40);
    client->SetCaption("tools");
    client->OnStartDock = TStartDockEvent(&log, &TDockLog::StartDock);
    client->OnEndDock = TEndDragEvent(&log, &TDockLog::EndDock);
    ShowOnTop(form);
    Pump();
  }
  void TearDown() override {
    // A failed ASSERT can leave a test in the middle of a drag, so the drag is ended before its
    // controls are freed.
    CancelDrag();
    // Null if no test stored a host or if the host has already gone, since the reference clears
    // itself then.
    TCustomForm* host = floatingHost;
    FreeObj(form);
    if (host) FreeObj(host);
    Pump(20);
    FormsTest::TearDown();
  }
  TRect ScreenRect(TWinControl* c, int x, int y, int w, int h) {
    // Only the corner is converted. Width and height are the same in client and screen
    // coordinates.
    TPoint p = c->ClientToScreen(TPoint(x, y));
    return TRect(p.X, p.Y, p.X + w, p.Y + h);
  }
  // Posts a mouse message to the window that holds the capture, at a client
  // point of the control, and lets the loop deliver it.
  void PostToCapture(UINT msg, TControl* c, int x, int y) {
    // The point goes through screen coordinates because it is given relative to the control, while
    // the receiver reads it relative to the capture window.
    TPoint p = c->ClientToScreen(TPoint(x, y));
    HWND capture = GetCapture();
    // A failure here leaves only this helper, and the calling test goes on.
    ASSERT_NE(capture, nullptr);
    POINT pt = p;
    ScreenToClient(capture, &pt);
    PostMessageA(capture, msg, 0, SmallPointToLParam(pt.x, pt.y));
    Pump();
  }

  TForm* form = nullptr;
  TPanel* site = nullptr;
  TPanel* client = nullptr;
  TControlRef<TCustomForm> floatingHost;
  TDockLog log;
};

TEST_F(ControlsDocking, ManualDockGoesThroughTheSitesDockOverAndDockDrop) {
  // Worked out before docking: the site's top left corner with the client's own size of 150 by 40.
  TRect expected = ScreenRect(site, 0, 0, 150, 40);
  ASSERT_TRUE(client->ManualDock(site));
  ASSERT_EQ(log.overRects.size(), 1u);
  EXPECT_EQ(log.overRects[0], expected);
  EXPECT_EQ(log.drops, 1);
  EXPECT_EQ(log.dropRect, expected);
  EXPECT_EQ(site->DockClientCount(), 1);
  EXPECT_EQ(site->DockClients(0), client);
  EXPECT_EQ(client->HostDockSite(), site);
  EXPECT_EQ(client->Parent(), site);
  EXPECT_EQ(client->BoundsRect(), TRect(0, 0, 150, 40));
  EXPECT_FALSE(client->Floating());
  EXPECT_EQ(log.undocks, 0);  // it was docked nowhere before

  // A site that refuses in DockOver keeps the control out.
  TPanel* other = Create<TPanel>(form);
  other->SetParent(form);
  other->SetBounds(10, 100, 100, 100);
  other->SetDockSite(true);
  // A log of its own keeps this site's counts apart from those of the first one.
  TDockLog refusing;
  refusing.accept = false;
  other->OnDockOver = TDockOverEvent(&refusing, &TDockLog::Over);
  other->OnDockDrop = TDockDropEvent(&refusing, &TDockLog::Drop);
  EXPECT_FALSE(client->ManualDock(other));
  EXPECT_EQ(refusing.drops, 0);
  EXPECT_EQ(client->HostDockSite(), site);
  // The new site's refusal comes before the old one is asked, so no UnDock is heard.
  EXPECT_EQ(log.undocks, 0);
  EXPECT_FALSE(client->ManualDock(form));  // not a dock site
}

TEST_F(ControlsDocking, ManualFloatMovesIntoAHostFormAndUndockingAsksTheSite) {
  ASSERT_TRUE(client->ManualDock(site));

  // The site may keep its client.
  log.allowUndock = false;
  EXPECT_FALSE(client->ManualFloat(TRect(400, 300, 550, 340)));
  EXPECT_EQ(client->HostDockSite(), site);
  // Counts the times the site was asked, not the departures, so the refused attempt makes 1 and
  // the granted one 2.
  EXPECT_EQ(log.undocks, 1);

  log.allowUndock = true;
  ASSERT_TRUE(client->ManualFloat(TRect(400, 300, 550, 340)));
  EXPECT_EQ(log.undocks, 2);
  EXPECT_EQ(log.undockSite, site);
  EXPECT_EQ(log.undockClient, client);
  EXPECT_EQ(log.undockTarget, nullptr);  // it floats
  EXPECT_EQ(site->DockClientCount(), 0);
  EXPECT_TRUE(client->Floating());
  auto* host = dynamic_cast<TCustomDockForm*>(client->HostDockSite());
  ASSERT_NE(host, nullptr);
  // Stored at once, so TearDown can free the host even if a later check ends the test.
  floatingHost = host;
  EXPECT_EQ(host->DockClientCount(), 1);
  EXPECT_EQ(client->Parent(), host);
  // The rectangle describes the host's client area, with the frame outside it: origin 400,300 and
  // width 550 - 400 = 150.
  EXPECT_EQ(host->ClientOrigin(), TPoint(400, 300));
  EXPECT_EQ(host->ClientWidth(), 150);
  EXPECT_EQ(host->Caption(), "tools");
  EXPECT_TRUE(host->Visible());

  // The host follows its client, and goes once the client docks elsewhere.
  client->SetCaption("renamed");
  EXPECT_EQ(host->Caption(), "renamed");
  client->SetVisible(false);
  EXPECT_FALSE(host->Visible());
  client->SetVisible(true);
  ASSERT_TRUE(client->ManualDock(site));
  EXPECT_EQ(client->HostDockSite(), site);
  EXPECT_FALSE(client->Floating());
  // The host need not be gone when ManualDock returns, so the loop runs before the reference is
  // checked.
  Pump(20);
  EXPECT_EQ(floatingHost.Get(), nullptr);
}

TEST_F(ControlsDocking, AMouseDragWithDragKindDockDocksAndFloats) {
  client->SetDragKind(dkDock);
  client->SetDragMode(dmAutomatic);
  TPoint grab = client->ClientToScreen(TPoint(5, 6));
  SetCursorPos(grab.X, grab.Y);
  // Lets the mouse move caused by SetCursorPos arrive now, so it does not land in the middle of
  // the drag.
  Pump(20);
  // In automatic mode the button press alone has to start the drag, so the test does not call
  // BeginDrag.
  PostMessageA(client->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, SmallPointToLParam(5, 6));
  Pump();
  ASSERT_TRUE(client->Dragging());
  EXPECT_EQ(log.starts, 1);
  PostToCapture(WM_MOUSEMOVE, site, 30, 40);
  PostToCapture(WM_MOUSEMOVE, site, 35, 44);
  ASSERT_FALSE(log.states.empty());
  EXPECT_EQ(log.states.front(), dsDragEnter);
  // The rectangle follows the mouse, keeping the point the control was taken at.
  EXPECT_EQ(log.overRects.back(), ScreenRect(site, 30, 38, 150, 40));
  PostToCapture(WM_LBUTTONUP, site, 35, 44);
  EXPECT_FALSE(client->Dragging());
  EXPECT_EQ(log.drops, 1);
  EXPECT_EQ(client->HostDockSite(), site);
  EXPECT_EQ(client->Parent(), site);
  // The dropped control keeps that corner within the site: 30 + 150 = 180 and 38 + 40 = 78.
  EXPECT_EQ(client->BoundsRect(), TRect(30, 38, 180, 78));
  EXPECT_EQ(log.ends, 1);
  EXPECT_EQ(log.endTarget, site);

  // Dragged out onto the form, which is no dock site, it floats there.
  TPoint again = client->ClientToScreen(TPoint(5, 6));
  SetCursorPos(again.X, again.Y);
  Pump(20);
  PostMessageA(client->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, SmallPointToLParam(5, 6));
  Pump();
  ASSERT_TRUE(client->Dragging());
  PostToCapture(WM_MOUSEMOVE, form, 20, 150);
  PostToCapture(WM_LBUTTONUP, form, 20, 150);
  // Only the second drag leaves a site. Before the first one the client was docked nowhere.
  EXPECT_EQ(log.undocks, 1);
  EXPECT_EQ(log.undockTarget, nullptr);
  EXPECT_TRUE(client->Floating());
  floatingHost = dynamic_cast<TCustomForm*>(client->HostDockSite());
  ASSERT_NE(floatingHost.Get(), nullptr);
  TPoint drop = form->ClientToScreen(TPoint(20, 150));
  // The host's client area is placed so that the point taken at 5,6 stays under the mouse.
  EXPECT_EQ(floatingHost->ClientOrigin(), TPoint(drop.X - 5, drop.Y - 6));
  EXPECT_EQ(log.ends, 2);
  // The first drag left the site here, so null has to come from the second EndDock.
  EXPECT_EQ(log.endTarget, nullptr);
}

TEST_F(ControlsDocking, ASiteThatSaysNoInGetSiteInfoIsPassedOver) {
  site->OnGetSiteInfo = TGetSiteInfoEvent(&log, &TDockLog::SiteInfo);
  log.canDock = false;
  client->SetDragKind(dkDock);
  TPoint grab = client->ClientToScreen(TPoint(5, 6));
  SetCursorPos(grab.X, grab.Y);
  Pump(20);
  // Starts the drag at once, so no button press or first movement is needed.
  client->BeginDrag(true);
  PostToCapture(WM_MOUSEMOVE, site, 30, 40);
  EXPECT_GT(log.siteInfos, 0);
  EXPECT_TRUE(log.states.empty());  // no DockOver for a site that refuses
  PostToCapture(WM_LBUTTONUP, site, 30, 40);
  EXPECT_EQ(log.drops, 0);
  EXPECT_NE(client->HostDockSite(), site);
  EXPECT_TRUE(client->Floating());  // dropped where nothing takes it
  // Handed to TearDown, because the client is still floating when the test ends.
  floatingHost = dynamic_cast<TCustomForm*>(client->HostDockSite());
}

}  // namespace
