// The published socket component: the asynchronous socket with SOCKS, line
// mode and synchronous waiting layered over it, adding nothing of its own.
#pragma once

#include "LineKSocket.h"

class TKSocket : public TCustomSyncKSocket {
  KL_CLASS(TKSocket, TCustomSyncKSocket)
 public:
  explicit TKSocket(TComponent* AOwner) : TCustomSyncKSocket(AOwner) {}
};
