#pragma once

// The older generation of the style factory, reached only by the name "QKStyle-v1" (found under
// "qklibrary.old."). It builds on the current factory (QKStyle) and differs from it where the older
// callers expect it to: every object is placed by reference point ("CenterReferencePoint" unless
// said otherwise), there is no localisation, and the defaults are the older ones (a button sits at
// the screen centre when no position is given, a text aligns left unless told otherwise).
//
// Every constructor fills its defaults into the caller's params table in place; the default tables
// are made afresh on every call, so what one caller's params receive (and may later change) never
// reaches a later call. Style sheets, style resolution and their error texts are the current
// factory's ("ERROR : QKStyle : <operation> - ..."); a given sheet must hold the kind even when the
// style is given as a table.
//
// Loading the module binds the widget toolkit to the global `widget` for the run and loads
// QKParallax, QKText and QKStateButton (through the current factory's load).
//
// The module table carries, in the older order: configureDefaultStyleSheet, newText,
// newMultilineText, newAlignedText, newUpdatableText, getImageSize, newImage, newTiledImage,
// newTiledSprite, newGradient, newBackgroundImage, newBackground, newParallax, newBorder,
// getButtonParamsForStyle, newButton, newStateButton, newHeader, newScrollView, newBox, newHolder,
// newLevelBar, newTableView, newPageMarker, getCellStyle, newStateImage; reading `defaultStyleSheet`
// answers the default sheet.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKLevelBar.hpp"
#include "qklibrary/QKStyle.hpp"

namespace qk::QKStyleV1 {

inline constexpr const char* kModuleName = "old.QKStyle-v1";  // under libPath

void load();

// Texts: defaults `style` 1, `label` "", `x` 0, `y` 0, `referencePoint` "CenterReferencePoint"
// (`newText` also `align` "left"; `newUpdatableText` also `value` 0 and `stringFormat` "%d").
DisplayObjectPtr newText(const TablePtr& params);
DisplayObjectPtr newMultilineText(const TablePtr& params);
DisplayObjectPtr newAlignedText(const TablePtr& params);
DisplayObjectPtr newUpdatableText(const TablePtr& params);

// Images: the current factory's (a builder's answer unchanged, nothing for a descriptor that names
// no sheet pair and no size).
Value newImage(const Value& descriptor);
Value newBackgroundImage(const Value& descriptor);
DisplayObjectPtr newStateImage(const TablePtr& descriptor);

// Surfaces, with the older defaults (a border or box covers the screen, centred on it). A line sized
// by a tile count alone keeps its natural length.
TiledImagePtr newTiledImage(const TablePtr& params);
TiledSpritePtr newTiledSprite(const TablePtr& params);
DisplayObjectPtr newGradient(const TablePtr& params);
Value newBackground(const TablePtr& params);
Value newParallax(const TablePtr& params);
DisplayObjectPtr newBorder(const TablePtr& params);
DisplayObjectPtr newBox(const TablePtr& params);

// Buttons (at the screen centre unless placed; the label takes the style's `labelReferencePoint`
// where it stands), headers (at the top centre), holders (at the top right), scroll views, table
// views, page markers (at the bottom centre) and cell styles.
TablePtr getButtonParamsForStyle(const Value& style, const Value& styleSheet);
DisplayObjectPtr newButton(const TablePtr& params);
Value newStateButton(const TablePtr& params);
DisplayObjectPtr newHeader(const TablePtr& params);
DisplayObjectPtr newHolder(const TablePtr& params);
Value newScrollView(const TablePtr& params);
Value newTableView(const TablePtr& params);
DisplayObjectPtr newPageMarker(const TablePtr& params);
TablePtr getCellStyle(const Value& style, const Value& styleSheet);

// The level bar: "LEVEL %02d" from level 1 and 0 %, at the screen centre.
LevelBarPtr newLevelBar(const TablePtr& params);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKStyleV1
