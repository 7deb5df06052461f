// Where a time jump goes around selected writing: the whole blocks the selection touches, so no
// paragraph is ever cut in two.
import { NodeRange, type NodeType, type ResolvedPos } from '@tiptap/pm/model';
import { findWrapping } from '@tiptap/pm/transform';

export interface TimeJumpWrap {
	range: NodeRange;
	wrapping: NonNullable<ReturnType<typeof findWrapping>>;
}

/**
 * The blocks between `$from` and `$to` to wrap in a node of `type`: the innermost run of whole
 * blocks around both ends whose parent may hold the wrapper there (a list item's first paragraph
 * takes the whole list, for instance). Null when the run would take in a node of `type` already,
 * as one time jump cannot hold another, or when no parent allows it.
 */
export function timeJumpWrap(
	$from: ResolvedPos,
	$to: ResolvedPos,
	type: NodeType,
	attrs: Record<string, unknown>
): TimeJumpWrap | null {
	const inner = $from.blockRange($to);
	if (!inner) {
		return null;
	}
	for (let depth = inner.depth; depth >= 0; depth--) {
		const range = new NodeRange($from, $to, depth);
		if (holds(range, type)) {
			return null;
		}
		const wrapping = findWrapping(range, type, attrs);
		if (wrapping) {
			return { range, wrapping };
		}
	}
	return null;
}

function holds(range: NodeRange, type: NodeType): boolean {
	for (let depth = range.depth; depth > 0; depth--) {
		if (range.$from.node(depth).type === type) {
			return true;
		}
	}
	let found = false;
	range.parent.forEach((child, _offset, index) => {
		if (!found && index >= range.startIndex && index < range.endIndex) {
			child.descendants((node) => {
				found ||= node.type === type;
				return !found;
			});
			found ||= child.type === type;
		}
	});
	return found;
}
