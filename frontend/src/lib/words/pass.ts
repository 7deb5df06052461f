// The editor's decorating pass: the entity scan, then, once it has answered, the spell step.
import type { ChapterEditor, ScanHooks } from '$lib/editor/pane';
import type { EntityScan } from '$lib/entities/scan';
import type { SpellPass } from './spell-pass';

export function decoratingPass(scan: EntityScan, spell: SpellPass): ScanHooks {
	return {
		scan: (editor: ChapterEditor) =>
			void scan.run(editor).then((s) => {
				if (s) {
					spell.scanned(editor, s.generation, s.plain, s.matches);
				}
			}),
		clearSpellCache: () => spell.clear()
	};
}
