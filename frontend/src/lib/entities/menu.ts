// The editor menu's entity entries: create an entity from the word, add it as a kanban card of
// the entity open in the panel, and place a state checkpoint on a mention.
import type { MenuContext, MenuItem } from '$lib/editor/context-menu';

/** Words this long or longer are offered no "Create entity" entry. */
export const MAX_ENTITY_NAME = 60;

export interface EntityMenuHandlers {
	onquickadd: (word: string) => void;
	onaddtoentitykanban: (text: string) => void;
	onaddstatefact: (from: number, entityId: number, entityName: string) => void;
}

/** The entries for the menu's word; `open` is the entity open in the panel (its name then). */
export function entityMenuItems(
	ctx: MenuContext,
	open: { id: number; name: string } | null,
	h: EntityMenuHandlers
): MenuItem[] {
	const items: MenuItem[] = [];
	const mention = ctx.mention ?? null;
	if (!mention && Array.from(ctx.word).length < MAX_ENTITY_NAME) {
		items.push({
			label: `Create entity "${ctx.word}"`,
			icon: 'person-plus',
			group: 'word',
			run: () => h.onquickadd(ctx.word)
		});
	}
	if (open) {
		items.push({
			label: `Add to \u201c${open.name}\u201d Kanban`,
			icon: 'kanban',
			run: () => h.onaddtoentitykanban(ctx.word)
		});
	}
	if (mention) {
		items.push({
			label: `Set state value for "${mention.entityName}"`,
			icon: 'diamond',
			run: () => h.onaddstatefact(ctx.from, mention.entityId, mention.entityName)
		});
	}
	return items;
}
