/*
 * Keeps every text of the tool as an English and Chinese pair in one table indexed by TextId, and
 * Text picks one side by language. The fixed texts come first, in the enum's order. Then comes one
 * entry per configuration field, generated from NW_MODULE_FIELDS, so FieldLabel's offset from
 * FirstFieldLabel lands on that field's label. A compile-time check ties the table's length to
 * TextId::kCount.
 */
#include "text_catalogue.h"

#include <array>

namespace nw {

namespace {

// One row of the table; both sides point at string literals, so the pointers Text returns stay
// valid for the whole run.
struct Entry {
  const char* english;
  const char* chinese;
};

// For texts shown only in Chinese: the same literal on both sides, so Text returns it for English
// too.
constexpr Entry kChineseOnly(const char* text) { return {text, text}; }

// Position is identity: entry n answers the TextId whose value is n, so an entry added or moved
// without the same change to the enum shifts every later text. The field macro keeps only its last
// two arguments, the label pair.
constexpr auto kTexts = std::to_array<Entry>(
    {{"Operation status:", "操作状态:"},
     {"Invalid communication port number!", "无效的通信端口号!"},
     {"Searching for devices...", "正在搜索设备..."},
     {"Search device completed!", "设备搜索完成!"},
     {"Receive failed...", "接收失败..."},
     {"Reset successful!", "复位成功!"},
     {"Failed to obtain configuration", "获取配置失败"},
     {"Successfully obtained configuration", "获取配置成功"},
     {"Configuration successful", "配置成功"},
     {"Configuration failed", "配置失败"},
     {"Save successful", "保存成功"},
     {"Save failed", "保存失败"},
     {"Please select a module from the module list now. If there are no modules in the module "
      "list, please search for them first",
      "请现在模块列表中选择一个模块,若模块列表中没有模块，请先搜索模块"},
     {"ORV_Nodewright_V1.20", "ORV NET网络参数配置工具_V1.20"},
     {"Name", "模块名"},
     {"IP", "模块IP"},
     {"MAC", "模块MAC"},
     {"SEARCH MODULE", "搜索模块"},
     {"SET MODULE", "配置模块"},
     {"RESET MODULE", "复位模块"},
     {"SAVE PARAMETER", "保存软件参数配置"},
     {"Network Parameter", "网络参数配置"},
     {"Operation", "操作"},
     {"Module List", "模块列表"},
     {"Double click to obtain the configuration of the corresponding module",
      "双击模块列表中的模块，可以获取对应模块的配置"},
     {"Operation Status:...", "操作状态:..."},
     {"Adapter:", "适配器:"},
     {"Comm Port_PC:", "本地通信端口:"},
     {"Comm Port_DEV:", "模块通信端口:"},
     kChineseOnly("关于 Talmira(&A)..."),
     kChineseOnly("关于 Talmira"),
     kChineseOnly("Talmira 1.0 版"),
     kChineseOnly("Nodewright 网络模块配置工具"),
     kChineseOnly("确定"),
     kChineseOnly("SOCKET库初始化失败"),
     {"Please enter an unsigned integer.", "请输入一个无符号整数。"},
     {"Another module answered with the same IP address.", "另有模块使用相同的IP地址。"},
     {"This IP address is outside the adapter's subnet: the module was found by broadcast but "
      "cannot be reached at its IP from this adapter.",
      "此IP地址不在适配器的子网内：广播能找到该模块，但从此适配器无法按其IP访问。"},
     {"This IP text is not an IPv4 address.", "此IP文本不是IPv4地址。"},
     {"Read config.ini failed, default parameters shown", "读取config.ini失败,显示默认参数"},
     {"Another module answered with the same MAC address: a write to it would reach both.",
      "另有模块使用相同的MAC地址：对它的写入会同时到达两个模块。"},
#define NW_FIELD_LABEL_ENTRY(e, member, key, iniKey, iniDefault, at, size, kind, english, chinese) \
  {english, chinese},
     NW_MODULE_FIELDS(NW_FIELD_LABEL_ENTRY)
#undef NW_FIELD_LABEL_ENTRY
    });
// Checks the count only. With kFieldCount fields after FirstFieldLabel, kCount = FirstFieldLabel +
// kFieldCount equals the array size when each field adds exactly one entry.
static_assert(kTexts.size() == static_cast<std::size_t>(TextId::kCount),
              "one entry per text, the field labels last");

}  // namespace

const char* Text(TextId id, Language language) {
  const Entry& e = kTexts.at(static_cast<std::size_t>(id));
  // Any language other than kSimplifiedChinese gets the English side; at() throws
  // std::out_of_range for an id outside the table, such as kCount itself.
  return language == Language::kSimplifiedChinese ? e.chinese : e.english;
}

}  // namespace nw
