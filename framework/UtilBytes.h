#pragma once
// Packing and unpacking of 16-bit and 32-bit words (two's complement).
#include <cstdint>

namespace Tamri {

class UtilBytes {
public:
    // Bits 16..31 from highPart, bits 0..15 from lowPart (no sign bits spill over).
    static constexpr int32_t MakeLong(int16_t lowPart, int16_t highPart) noexcept {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(lowPart)) |
                                    (static_cast<uint32_t>(static_cast<uint16_t>(highPart)) << 16));
    }
    static constexpr int16_t LoWord(int32_t dword) noexcept {
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(dword) & 0xFFFFu));
    }
    static constexpr int16_t HiWord(int32_t dword) noexcept {
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(dword) >> 16));
    }
    // High byte from highPart, low byte from lowPart.
    static constexpr int16_t MakeWord(uint8_t lowPart, uint8_t highPart) noexcept {
        return static_cast<int16_t>(static_cast<uint16_t>((static_cast<unsigned>(highPart) << 8) | lowPart));
    }
    static constexpr uint8_t LoByte(int16_t word) noexcept {
        return static_cast<uint8_t>(static_cast<uint16_t>(word) & 0xFFu);
    }
    static constexpr uint8_t HiByte(int16_t word) noexcept {
        return static_cast<uint8_t>(static_cast<uint16_t>(word) >> 8);
    }
};

} // namespace Tamri
