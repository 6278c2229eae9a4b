#pragma once

#include <QByteArrayView>

namespace vantrel::app::Ed25519 {

// True when `signature` (64 bytes) is a valid Ed25519 signature of `message` under `publicKey`
// (32 raw bytes). Malformed keys or signatures are simply not valid.
bool verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);

} // namespace vantrel::app::Ed25519
