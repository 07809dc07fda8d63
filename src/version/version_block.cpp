#include "version/version_block.h"

#include "version/little_endian.h"
#include "version/utf16.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vandrel::version {

namespace {

// wLength, wValueLength, wType
constexpr std::size_t kNodeHeaderSize = 6;
constexpr std::uint16_t kTextType = 1;
// A path deeper than this names nothing a resource compiler writes.
constexpr std::size_t kMaxPathDepth = 8;

// One node of the tree, its positions already checked against the block.
struct Node {
    std::size_t end = 0;
    std::u16string key;
    std::size_t valueOffset = 0;
    std::size_t valueBytes = 0;
    std::uint16_t valueLength = 0;
    bool isText = false;
    std::size_t childrenOffset = 0;
};

// Offsets are aligned relative to the start of the block, which is how the
// resource compiler lays them out. Never goes past `limit`.
std::size_t AlignUp4(std::size_t offset, std::size_t limit)
{
    const std::size_t aligned = offset + ((4 - offset % 4) % 4);
    return aligned > limit || aligned < offset ? limit : aligned;
}

// Reads the node at `offset`, which must lie wholly before `limit`.
std::optional<Node> ReadNode(std::span<const std::byte> block, std::size_t offset, std::size_t limit)
{
    if (offset > limit || limit - offset < kNodeHeaderSize)
        return std::nullopt;
    const std::size_t length = ReadLe16(block, offset);
    if (length < kNodeHeaderSize || length > limit - offset)
        return std::nullopt;
    Node node;
    node.end = offset + length;
    node.valueLength = ReadLe16(block, offset + 2);
    node.isText = ReadLe16(block, offset + 4) == kTextType;

    std::size_t pos = offset + kNodeHeaderSize;
    for (;;) {
        if (node.end - pos < 2)
            return std::nullopt; // key without terminator
        const char16_t unit = ReadLe16(block, pos);
        pos += 2;
        if (unit == 0)
            break;
        node.key += unit;
    }

    node.valueOffset = AlignUp4(pos, node.end);
    const std::size_t declaredBytes = node.isText ? std::size_t(node.valueLength) * 2 : node.valueLength;
    node.valueBytes = std::min(declaredBytes, node.end - node.valueOffset);
    node.childrenOffset = AlignUp4(node.valueOffset + node.valueBytes, node.end);
    return node;
}

bool KeyEquals(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

std::optional<Node> FindChild(std::span<const std::byte> block, const Node& parent, std::u16string_view key)
{
    // Every node is at least a header long, so this ends after at most
    // (block size / 6) steps whatever the lengths say.
    std::size_t pos = parent.childrenOffset;
    while (pos < parent.end) {
        std::optional<Node> child = ReadNode(block, pos, parent.end);
        if (!child)
            return std::nullopt;
        if (KeyEquals(child->key, key))
            return child;
        pos = AlignUp4(child->end, parent.end);
    }
    return std::nullopt;
}

std::vector<std::u16string> SplitPath(std::string_view subBlock)
{
    std::vector<std::u16string> keys;
    std::size_t start = 0;
    while (start <= subBlock.size()) {
        std::size_t stop = subBlock.find('\\', start);
        if (stop == std::string_view::npos)
            stop = subBlock.size();
        if (stop > start)
            keys.push_back(Utf8ToUtf16(subBlock.substr(start, stop - start)));
        start = stop + 1;
    }
    return keys;
}

std::optional<Node> ReadRoot(std::span<const std::byte> block)
{
    std::optional<Node> root = ReadNode(block, 0, block.size());
    if (!root || !KeyEquals(root->key, u"VS_VERSION_INFO"))
        return std::nullopt;
    return root;
}

} // namespace

bool IsVersionBlock(std::span<const std::byte> block)
{
    return ReadRoot(block).has_value();
}

std::optional<VersionValue> FindVersionValue(std::span<const std::byte> block, std::string_view subBlock)
{
    const std::vector<std::u16string> keys = SplitPath(subBlock);
    if (keys.size() > kMaxPathDepth)
        return std::nullopt;
    std::optional<Node> node = ReadRoot(block);
    for (const std::u16string& key : keys) {
        if (!node)
            break;
        node = FindChild(block, *node, key);
    }
    // A text cut by its node's end to less than one character holds nothing.
    if (!node || node->valueBytes < (node->isText ? 2u : 1u))
        return std::nullopt;
    VersionValue value;
    value.offset = node->valueOffset;
    value.isText = node->isText;
    value.length = static_cast<std::uint32_t>(node->isText ? node->valueBytes / 2 : node->valueBytes);
    return value;
}

} // namespace vandrel::version
