#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include "MapProjection.h"

// Reading and decoding single tiles; safe to call on any thread.
namespace tilefiles {

constexpr qint64 kMaxTileBytes = 1 << 20;
constexpr int kMaxTileSide = 512;

// The picture of a tile in `folder` (absolute and canonical): <z>/<x>/<y>.png, else .jpg.
// Only a regular file that, links resolved, lies inside the folder is read, and only when it
// holds at most kMaxTileBytes. False when there is none or it is refused.
bool ReadFolderTile(const QString& folder, mapprojection::TileIndex tile, QByteArray* data);

// Decodes a tile picture; false for data that is no picture, or a picture wider or higher
// than kMaxTileSide.
bool DecodeTile(const QByteArray& data, QImage* image);

// The address of a tile: {z}, {x} and {y} of the template replaced by the tile's numbers.
QUrl TileAddress(const QString& addressTemplate, mapprojection::TileIndex tile);

}  // namespace tilefiles
