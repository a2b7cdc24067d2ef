/*
 * Hands out tile pictures from a memory cache and, on a miss, starts one fetch per key: a folder
 * read and decode on the two-thread pool, or a network get whose body is then decoded on that
 * pool. Each fetch is an entry in m_pending holding the maps that want it, its reply and a shared
 * cancel flag; ReplyFinished and Finished act only while that entry still matches, so a dropped or
 * replaced fetch is ignored. Failures are stamped in m_failed, which holds back a new fetch for
 * kRetryAfterMs, and every ended fetch emits Changed so maps draw and ask again.
 */
#include "TileStore.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRunnable>

#include "LogWriter.h"
#include "PathUtil.h"
#include "TileFiles.h"

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "0"
#endif

namespace {

// The cache cost is in kilobytes, so this holds about 96 MiB of decoded pictures; a 256 by 256
// tile costs 256*256*4/1024+1 = 257.
constexpr int kMemoryCacheKilobytes = 96 * 1024;
constexpr int kMaxFailedRemembered = 20000;

}  // namespace

CTileStore::CTileStore(const CartoloConfig& config, QObject* parent)
    : QObject(parent),
      m_timeoutMs(config.TimeoutSeconds() * 1000),
      m_cacheMegabytes(config.CacheMegabytes()),
      m_images(kMemoryCacheKilobytes) {
    // Two workers bound how many file reads and decodes run at once.
    m_pool.setMaxThreadCount(2);
    m_clock.start();
}

CTileStore::~CTileStore() {
    // Flags are set first so that jobs still queued or running skip their work; clear drops those
    // not yet started and waitForDone waits for the running ones.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->cancelled)
            it->cancelled->store(true);
    }
    m_pool.clear();
    m_pool.waitForDone();
    // A copy is walked because aborting a reply emits finished at once, and ReplyFinished then
    // looks its key up in m_pending, which is already empty, so it only schedules the reply's
    // deletion.
    const auto pending = m_pending;
    m_pending.clear();
    for (const Pending& p : pending) {
        if (p.reply)
            p.reply->abort();
    }
}

// Type 2, zoom 5, x 10, y 12 gives "2/5/10/12".
QString CTileStore::Key(int type, mapprojection::TileIndex tile) {
    return QStringLiteral("%1/%2/%3/%4").arg(type).arg(tile.zoom).arg(tile.x).arg(tile.y);
}

QImage CTileStore::Tile(const TileSource& source, mapprojection::TileIndex tile, int mapId) {
    if (source.kind == TileSource::Kind::None)
        return {};
    const QString key = Key(source.value, tile);
    if (const QImage* image = m_images.object(key))
        return *image;
    // A fetch already under way only gains this map as one more wanter.
    auto pending = m_pending.find(key);
    if (pending != m_pending.end()) {
        pending->maps.insert(mapId);
        return {};
    }
    const auto failed = m_failed.constFind(key);
    if (failed != m_failed.constEnd()) {
        // A failure younger than kRetryAfterMs blocks a new fetch; an older one is forgotten and
        // the tile tried again.
        if (m_clock.elapsed() - failed.value() < kRetryAfterMs)
            return {};
        m_failed.erase(failed);
    }
    const bool network = source.kind == TileSource::Kind::Network;
    // Folder and network fetches are counted apart against their own limits; a tile refused here
    // is asked for again when a later Changed makes the maps draw.
    if (PendingOfKind(network) >= (network ? kMaxPendingNetwork : kMaxPendingFolder))
        return {};
    Pending entry;
    entry.cancelled = std::make_shared<std::atomic_bool>(false);
    entry.maps.insert(mapId);
    entry.network = network;
    // The entry must exist before the start, since StartFolder and Decode read its cancel flag
    // from m_pending and Request stores its reply there.
    m_pending.insert(key, entry);
    if (network)
        StartNetwork(key, source, tile);
    else
        StartFolder(key, source, tile);
    return {};
}

void CTileStore::KeepOnly(int mapId, const QSet<QString>& keys) {
    QList<Pending> dropped;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // The map leaves every fetch whose key is not in keys; a fetch with no map left is removed
        // and cancelled, and ForgetMap's empty set does this for all of the map's fetches.
        if (!keys.contains(it.key()))
            it->maps.remove(mapId);
        if (it->maps.isEmpty()) {
            dropped.push_back(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // Aborting finishes a reply at once; its entry is gone by then, so it counts as dropped.
    for (const Pending& p : dropped) {
        ++m_dropped;
        p.cancelled->store(true);
        if (p.reply)
            p.reply->abort();
    }
}

int CTileStore::PendingOfKind(bool network) const {
    int count = 0;
    for (const Pending& p : m_pending)
        count += p.network == network ? 1 : 0;
    return count;
}

namespace {

// Reads (when a folder is given) and decodes one tile on a worker thread, and hands the
// result back to the store on its own thread.
class TileJob : public QRunnable {
public:
    TileJob(CTileStore* store, std::function<void(const QImage&, bool)> done,
            std::shared_ptr<std::atomic_bool> cancelled, QString folder,
            mapprojection::TileIndex tile, QByteArray data)
        : m_store(store),
          m_done(std::move(done)),
          m_cancelled(std::move(cancelled)),
          m_folder(std::move(folder)),
          m_tile(tile),
          m_data(std::move(data)) {}

    // Cancellation is checked before the read and again before the decode; the callback is posted
    // even for a cancelled job, and Finished ignores it because the entry is gone or carries
    // another flag.
    void run() override {
        QImage image;
        bool ok = false;
        if (!m_cancelled->load()) {
            if (!m_folder.isEmpty())
                ok = tilefiles::ReadFolderTile(m_folder, m_tile, &m_data);
            else
                ok = true;
            ok = ok && !m_cancelled->load() && tilefiles::DecodeTile(m_data, &image);
        }
        // The store waits for its jobs before it goes, so it is still there to post to.
        QMetaObject::invokeMethod(
            m_store, [done = std::move(m_done), image, ok] { done(image, ok); },
            Qt::QueuedConnection);
    }

private:
    CTileStore* m_store;
    std::function<void(const QImage&, bool)> m_done;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QString m_folder;
    mapprojection::TileIndex m_tile;
    QByteArray m_data;
};

}  // namespace

void CTileStore::StartFolder(const QString& key, const TileSource& source,
                             mapprojection::TileIndex tile) {
    // The flag is captured so Finished can tell this fetch from a later one for the same key.
    const auto cancelled = m_pending.value(key).cancelled;
    auto done = [this, key, cancelled](const QImage& image, bool ok) {
        Finished(key, cancelled, image, ok);
    };
    // Given a folder, the job reads the file itself; the pool deletes the job after run, as
    // QRunnable's auto-delete is on by default.
    m_pool.start(new TileJob(this, std::move(done), cancelled, source.folder, tile, {}));
}

void CTileStore::Decode(const QString& key, QByteArray data) {
    const auto cancelled = m_pending.value(key).cancelled;
    auto done = [this, key, cancelled](const QImage& image, bool ok) {
        Finished(key, cancelled, image, ok);
    };
    // With no folder the job only decodes the bytes the reply delivered.
    m_pool.start(new TileJob(this, std::move(done), cancelled, {}, {}, std::move(data)));
}

// Made on the first network tile, so maps that use only folders open no network manager and no
// disk cache.
QNetworkAccessManager* CTileStore::Network() {
    if (m_network)
        return m_network;
    m_network = new QNetworkAccessManager(this);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network->setTransferTimeout(m_timeoutMs);
    // A cache size of zero or less means no disk cache, which also turns off the offline retry in
    // ReplyFinished.
    if (m_cacheMegabytes > 0) {
        auto* cache = new QNetworkDiskCache(m_network);
        cache->setCacheDirectory(QString::fromStdString(XdgCacheFolder() + "tiles"));
        cache->setMaximumCacheSize(static_cast<qint64>(m_cacheMegabytes) * 1024 * 1024);
        m_network->setCache(cache);
    }
    return m_network;
}

void CTileStore::StartNetwork(const QString& key, const TileSource& source,
                              mapprojection::TileIndex tile) {
    const QUrl url = tilefiles::TileAddress(source.address, tile);
    const QString scheme = url.scheme().toLower();
    // An address that fails to parse, or that names any scheme but http or https, fails at once
    // and is stamped like any other failure, so it is tried again only after kRetryAfterMs.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_pending.remove(key);
        MarkFailed(key);
        return;
    }
    // PreferCache takes a copy from the disk cache when it has one and goes to the server
    // otherwise.
    Request(key, url, QNetworkRequest::PreferCache);
}

void CTileStore::Request(const QString& key, const QUrl& url,
                         QNetworkRequest::CacheLoadControl cacheControl) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, cacheControl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(m_timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("korvane/" KORVANE_VERSION));
    QNetworkReply* reply = Network()->get(request);
    // The entry's reply is overwritten, so after an AlwaysCache retry ReplyFinished accepts only
    // the new reply.
    m_pending[key].reply = reply;
    // The reply itself is the context, so the check lives as long as the reply; a body or
    // announced length over kMaxTileBytes aborts it, and the property tells ReplyFinished why.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > tilefiles::kMaxTileBytes || total > tilefiles::kMaxTileBytes) {
            reply->setProperty("cartolo.oversize", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, key, reply] { ReplyFinished(key, reply); });
}

namespace {

// The server could not be reached or did not answer in time (as opposed to answering no).
bool Unreachable(QNetworkReply::NetworkError error) {
    // OperationCanceledError is listed because a transfer timeout ends a reply with it; an
    // oversize abort is kept apart by the caller's oversize test.
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        default:
            return false;
    }
}

}  // namespace

void CTileStore::ReplyFinished(const QString& key, QNetworkReply* reply) {
    // Every reply, stale ones included, is deleted once control returns to the event loop.
    reply->deleteLater();
    const auto pending = m_pending.find(key);
    if (pending == m_pending.end() || pending->reply != reply)
        return;  // dropped: its tile left every view
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool oversize = reply->property("cartolo.oversize").toBool();
    if (oversize || reply->error() != QNetworkReply::NoError || status != 200) {
        // Unreachable: a copy in the disk cache is shown whatever its age.
        const auto control = static_cast<QNetworkRequest::CacheLoadControl>(
            reply->request().attribute(QNetworkRequest::CacheLoadControlAttribute).toInt());
        // The retry asks the disk cache only; a failure of that retry is not retried again, and
        // with no cache there is nothing to ask.
        if (!oversize && Unreachable(reply->error()) && control != QNetworkRequest::AlwaysCache &&
            m_network->cache()) {
            Request(key, reply->url(), QNetworkRequest::AlwaysCache);
            return;
        }
        // A failed cache-only try writes no log line, so an unreachable server with no cached copy
        // leaves none.
        if (control != QNetworkRequest::AlwaysCache)
            CLogWriter::GetInstance()->Write(
                1, "tile %s: %s (HTTP %d)%s", reply->url().toDisplayString().toUtf8().constData(),
                reply->errorString().toUtf8().constData(), status, oversize ? ", over 1 MiB" : "");
        m_pending.erase(pending);
        MarkFailed(key);
        emit Changed();
        return;
    }
    // Reading one byte past the limit lets DecodeTile refuse a body that grew beyond it.
    QByteArray data = reply->read(tilefiles::kMaxTileBytes + 1);
    // Clearing the reply keeps KeepOnly from aborting a reply that has already ended, while the
    // entry stays pending until the decode finishes.
    pending->reply = nullptr;
    Decode(key, std::move(data));
}

void CTileStore::Finished(const QString& key, const std::shared_ptr<std::atomic_bool>& cancelled,
                          const QImage& image, bool ok) {
    const auto pending = m_pending.find(key);
    // A missing entry means the fetch was dropped; a different flag means a newer fetch for the
    // same key took its place.
    if (pending == m_pending.end() || pending->cancelled != cancelled)
        return;
    m_pending.erase(pending);
    if (ok)
        m_images.insert(key, new QImage(image), image.sizeInBytes() / 1024 + 1);
    else
        MarkFailed(key);
    emit Changed();
}

void CTileStore::MarkFailed(const QString& key) {
    // Emptying the whole table bounds its size, at the price of letting those tiles be tried again
    // early.
    if (m_failed.size() >= kMaxFailedRemembered)
        m_failed.clear();
    m_failed.insert(key, m_clock.elapsed());
}
