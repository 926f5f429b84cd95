#pragma once

#include "core/CancelToken.h"
#include "services/listeners/ServerList.h"

#include <QByteArray>
#include <QList>

// The requests of the listener monitor and the congestion check, on the hosts of the service
// configuration and the broadcast's server.
namespace velmaru {

struct SessionFields;

QByteArray statisticsListUrl();
QByteArray serverListUrl();
// The SHOUTcast server's status page on the broadcast's server and port. The password is
// form-encoded, so none of its characters can end the value or add to the query.
QByteArray shoutcastStatusUrl(const SessionFields& fields);

// Fetches and parses the server list at `url` (serverListUrl(), taken on the main thread); empty
// when the request fails or is cancelled.
QList<TJamObject> fetchServerList(const QByteArray& url, const CancelToken& cancel);

} // namespace velmaru
