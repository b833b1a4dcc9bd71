// Which shown texts are in the wrong script for a language: for English any Chinese character
// or Chinese punctuation, for Traditional Chinese any character that exists only as a
// Simplified form. Texts that came from the service are cut out first: they are shown as sent.

/** Han ideographs (with extension A and the compatibility block), CJK punctuation and the
 *  full-width forms such as "：" and "（". */
const CJK = /[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff00-\uffef]/u;

/*
 * Characters that exist only in Simplified Chinese (their Traditional form is a different
 * character), limited to those the Simplified table and the page's texts actually use. The list
 * was made by comparing the zh-CN table with the zh-TW one character by character: every
 * character of zh-CN that never occurs in zh-TW is either a Simplified-only form (here) or an
 * ordinary character that the Traditional wording just does not need (ALSO_TRADITIONAL, e.g.
 * 套 of 套餐, which Taiwanese usage says as 方案). Characters with a Traditional use of their
 * own (后, 台, 于, 云, 余, 并, 采, 里, 脚 …) count as shared, so the check never flags correct
 * Traditional text. script-check.test.ts fails when the zh-CN table gains a character that is
 * in neither list, so the lists grow with the tables.
 */
export const SIMPLIFIED_ONLY =
  '与专业东个为义买产仅从价优会传体储兑关内册写减凭击删别务动势协单历参双发变号启响团国图场坚处备复头夹宝实审对导将尝尽' +
  '属广应开异弹强当录径态总户执扫护报拟择挂损换据数无时显暂术机权条来极标样检槛汇浅测浏满点热状现电画畅监盖盘码确离种积' +
  '稳笔类紧约级线细终经绑结络统继绪续维缀缓缝网联脑舰节荐获虚补装见览计订认议记许设访证评识试话询该语说请读调败账购贴费' +
  '资赠转载较辅输达过运还这进连迟适选遥邮鉴钥钱银链销键镜长门闭问间阅队阶际随隐难页频题额验鲜齐' +
  '办纯风张严顺唤预压缩丰规环赖词边缘错师侧们杂区馈欢顶诊断误墙纸扩视觉则简围构轮带详质伞没创须携项';

/** Characters of the zh-CN table absent from zh-TW that are nonetheless correct Traditional. */
export const ALSO_TRADITIONAL = '么二于云余兼准制刷占台后向听咨套局布并打拽插撤板添激索踪采餐默身早里脚粘坐席反尊敬壁撑猫';

const simplifiedOnly = new Set(SIMPLIFIED_ONLY);

export type CheckedLocale = 'en-US' | 'zh-TW';

/** The part of a text that the page wrote itself: every service string cut out, longest
 *  first, so that a service name inside a composed sentence does not count. */
export function ownPart(text: string, serviceTexts: readonly string[]): string {
  let rest = text;
  for (const service of serviceTexts) {
    if (rest.includes(service)) rest = rest.split(service).join(' ');
  }
  return rest;
}

export function isWrongScript(text: string, locale: CheckedLocale): boolean {
  if (locale === 'en-US') return CJK.test(text);
  for (const char of text) if (simplifiedOnly.has(char)) return true;
  return false;
}

/** Sorts the service strings for ownPart: longest first, and only those that hold Chinese. */
export function serviceStringsForCut(strings: Iterable<string>): string[] {
  return [...new Set(strings)].filter((text) => CJK.test(text)).sort((a, b) => b.length - a.length);
}
