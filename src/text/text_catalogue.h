// Every caption and message of the tool in English and Simplified Chinese (UTF-8).
#pragma once

#include "protocol/module_fields.h"
#include "text/language.h"

namespace nw {

enum class TextId {
  // Status line and messages
  StatusPrefix,
  InvalidCommPort,
  Searching,
  SearchCompleted,
  ReceiveFailed,
  ResetSuccessful,
  ReadFailed,
  ReadSucceeded,
  WriteSucceeded,
  WriteFailed,
  SaveSucceeded,
  SaveFailed,
  SelectModulePrompt,
  // Window and columns
  WindowCaption,
  ColumnName,
  ColumnIp,
  ColumnMac,
  // Buttons, group boxes and labels
  SearchModule,
  SetModule,
  ResetModule,
  SaveParameter,
  NetworkParameterGroup,
  OperationGroup,
  ModuleListGroup,
  DoubleClickHint,
  StatusInitial,
  AdapterLabel,
  LocalPortLabel,
  DevicePortLabel,
  // Texts that exist only in Chinese
  AboutMenuItem,
  AboutCaption,
  AboutVersionLine,
  AboutSecondLine,
  AboutOk,
  SocketStartupFailed,
  // The platform's message for a number box that does not read
  UnsignedIntegerPrompt,
  // Why a row of the Module list is marked
  WarningSharedIp,
  WarningOutsideSubnet,
  WarningUnreadableIp,
  // config.ini is there but could not be read at start
  SettingsUnreadable,
  WarningSharedMac,
  // The configuration fields' labels, in the field table's order (FieldLabel)
  FirstFieldLabel,
  kCount = FirstFieldLabel + static_cast<int>(kFieldCount)
};

// The text in that language.
const char* Text(TextId id, Language language);

// The label of a configuration field ("Module IP:"), as the form and the command line show it.
constexpr TextId FieldLabel(ModuleField field) {
  return static_cast<TextId>(static_cast<int>(TextId::FirstFieldLabel) + static_cast<int>(field));
}

}  // namespace nw
