// Alignment codes of table columns and form fields.
#pragma once

namespace PFlag {

// 2 left, 3 right, 4 centred; any other value counts as left.
enum HorizontalAlignment { AlignLeft = 2, AlignRight = 3, AlignHCenter = 4 };
// 2 top, 3 bottom, 4 centred; any other value counts as centred.
enum VerticalAlignment { AlignTop = 2, AlignBottom = 3, AlignVCenter = 4 };

} // namespace PFlag
