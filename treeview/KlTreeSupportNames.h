// The support units' names the tree's sources use unqualified. A using
// directive would make the tree's own TKlHTMLData ambiguous, so each name is
// brought in by itself.
#pragma once

#include "KlTreeControl.h"

using kl::bgtCenterBitmap;
using kl::bgtColorFill;
using kl::bgtHorzGradient;
using kl::bgtStretchBitmap;
using kl::bgtTileBitmap;
using kl::bgtTopLeftBitmap;
using kl::bgtVertGradient;
using kl::fbtRaised;
using kl::fbtRaisedOuter;
using kl::fbtSunken;
using kl::scmAlign;
using kl::scmPassword;
using kl::scmStyle;
using kl::TCustomKlHeader;
using kl::TImgFormChangeLink;
using kl::TKlBkGndType;
using kl::TKlBorderSides;
using kl::TKlDropTarget;
using kl::TKlFlatBorderType;
using kl::TKlFString;
using kl::TKlHeader;
using kl::TKlHeaderLookupDoneEvent;
using kl::TKlHeaderLookupEvent;
using kl::TKlHeaderSection;
using kl::TKlHeaderSectionEvent;
using kl::TKlHeaderSections;
using kl::TKlHTMLImageNeededEvent;
using kl::TKlHTMLRender;
using kl::TKlImageForm;
using kl::TKlScrollBar;
using kl::TKlScrollBarPart;
using kl::TKlScrollBarStyles;
using kl::TKlScrollDrawPartEvent;
using kl::TKlScrollEvent;
using kl::TKlScrollHintNeededEvent;
using kl::TKlSectionMoveEvent;
using kl::TKlSectionRedrawEvent;
using kl::TMeasureSectionEvent;
using kl::TSectionChangeEvent;
using kl::TSectionChangeMode;
