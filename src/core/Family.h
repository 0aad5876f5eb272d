#pragma once
// The two library families the package serves.

enum class Family { P18, P16enh };
