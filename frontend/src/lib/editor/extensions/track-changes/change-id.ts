let counter = 0;

/** A change id: "ch_", the time in milliseconds, "_", a rising counter, "_", 6 random base-36
 *  characters. */
export function createChangeId(now = Date.now(), random: () => number = Math.random): string {
	let tail = '';
	for (let i = 0; i < 6; i++) {
		tail += Math.floor(random() * 36).toString(36);
	}
	return `ch_${now}_${counter++}_${tail}`;
}
