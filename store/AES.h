// AES-256 (Nk = 8, Nr = 14) in ECB mode: key expansion, one-block encryption and
// decryption with the equivalent inverse cipher, and stream routines that run the
// block cipher from a source stream into a destination stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SysUtils.h"

class TStream;

KL_EXCEPTION(EAESError, Exception)

using TAESKey256 = uint8_t[32];
using TAESBuffer = uint8_t[16];

// 15 round keys of 4 words fill words 0..59; the expansion loop makes 8 words per
// step, so words 60..63 are computed as well but no round uses them.
struct TAESExpandedKey256 {
  uint32_t W[64];
};

void AesExpandKey(const TAESKey256& Key, TAESExpandedKey256& ExpandedKey);
// InvMixColumns on round keys 1..13: turns an encryption schedule into the one of
// the equivalent inverse cipher (same layout, used from the end).
void AesInvertRoundKeys(TAESExpandedKey256& ExpandedKey);
void AesExpandDecryptionKey(const TAESKey256& Key, TAESExpandedKey256& ExpandedKey);

// A block routine runs the cipher over Count whole blocks from In to Out; In and Out
// may be the same buffer but must not overlap otherwise. Both routines give the same
// bytes and take the same expanded keys (the decryption key for DecryptBlocks). The
// table routine runs everywhere; the hardware routine uses the processor's AES
// instructions and keeps several blocks in flight. Neither leaves a copy of the
// round keys behind.
struct TAESRoutine {
  const char* Name;
  void (*EncryptBlocks)(const uint8_t* In, uint8_t* Out, size_t Count,
                        const TAESExpandedKey256& Key);
  void (*DecryptBlocks)(const uint8_t* In, uint8_t* Out, size_t Count,
                        const TAESExpandedKey256& Key);
};

const TAESRoutine& AesTableRoutine();
// Null when the processor has no AES instructions.
const TAESRoutine* AesHardwareRoutine();
// The hardware routine where the processor has the instructions, else the table
// routine; decided once, on first use.
const TAESRoutine& AesRoutine();

// Through the chosen routine.
void AesEncryptBlock(const TAESBuffer& InBuf, const TAESExpandedKey256& Key, TAESBuffer& OutBuf);
void AesDecryptBlock(const TAESBuffer& InBuf, const TAESExpandedKey256& Key, TAESBuffer& OutBuf);
void AesEncryptBlocks(const uint8_t* In, uint8_t* Out, size_t Count, const TAESExpandedKey256& Key);
void AesDecryptBlocks(const uint8_t* In, uint8_t* Out, size_t Count, const TAESExpandedKey256& Key);

// Count 0 means the whole source from position 0; otherwise at most Count bytes from
// the source's current position. The last partial block is zero-filled, so the
// destination receives a multiple of 16 bytes. Short reads and writes raise the
// stream read and write errors; blocks already written stay written. The streams are
// read and written in pieces of many blocks; the expanded routines take the block
// routine to use (the chosen one when none is given).
void AesEncryptStreamEcb(TStream& Source, int32_t Count, const TAESKey256& Key, TStream& Dest);
void AesEncryptStreamEcbExpanded(TStream& Source, int32_t Count, const TAESExpandedKey256& Key,
                                 TStream& Dest, const TAESRoutine& Routine = AesRoutine());
// As above; a byte count that is not a multiple of 16 raises EAESError before
// anything is read. Cutting the zero fill is the caller's business.
void AesDecryptStreamEcb(TStream& Source, int32_t Count, const TAESKey256& Key, TStream& Dest);
void AesDecryptStreamEcbExpanded(TStream& Source, int32_t Count, const TAESExpandedKey256& Key,
                                 TStream& Dest, const TAESRoutine& Routine = AesRoutine());
