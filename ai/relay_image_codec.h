#pragma once

#include "base_handle.h"
#include "base_service.h"
#include "relay_image.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vel::api_proxy {

// Image transport of the request clients. A failure is marked on the handle
// with the label in front of the text (encoding -90, decoding -89), which
// delivers its finished.
std::optional<QString> encode_relay_image_base64(const base_service& service, base_handle* request,
                                                 const relay_image& image, const QString& label, bool base_image);
// Bytes from the relay, decoded only through the network guard.
std::optional<relay_image> decode_relay_image_bytes(const base_service& service, base_handle* request,
                                                    const QByteArray& bytes, const QString& label);
void mark_undecodable(const base_service& service, base_handle* request, const QString& label);

} // namespace vel::api_proxy
