// The built-in terms of service and privacy policy in the three languages. {brand} and
// {company} are filled from the portal configuration.

export type LegalKind = 'terms' | 'privacy';

export interface LegalDocument {
  title: string;
  intro: string;
  sections: { heading: string; body: string }[];
}

type Fill = (text: string) => string;

const zhCN = (f: Fill): Record<LegalKind, LegalDocument> => ({
  terms: {
    title: f('{brand} 用户服务协议'),
    intro: f('欢迎使用 {brand}。本协议由您与 {company} 共同订立，您注册、登录或使用 {brand} 客户端即表示已阅读并同意以下条款。'),
    sections: [
      { heading: '1. 服务范围与 5h 配额', body: '我们为您提供大模型 API 中转、套餐订阅与客户端一键配置服务。套餐额度按 5 小时滑动窗口计算，并受周度与月度总额度约束，具体以套餐页面展示为准。' },
      { heading: '2. 账户与凭证规范', body: '您应妥善保管账户密码与套餐专属 API Key，不得转借、出售或公开分享。因凭证泄露造成的额度损失由账户持有人承担，发现异常请立即重置密钥并联系客服。' },
      { heading: '3. 合规使用与严禁行为', body: '严禁利用本服务从事违法违规活动、批量注册、恶意压测、逆向破解或转售接口。一经发现，我们有权暂停或终止相关账户且不予退款。' },
      { heading: '4. 虚拟商品政策与免责', body: '套餐、兑换码与钱包余额均属虚拟商品，开通或核销后不支持无理由退款。因上游模型服务、网络或不可抗力导致的短时中断，我们将尽力恢复，但不承担间接损失。' },
    ],
  },
  privacy: {
    title: f('{brand} 隐私政策'),
    intro: f('{company} 重视您的隐私。{brand} 不存储您的代码、提示词或模型回复内容，请求仅在转发所需的时间内经过我们的网关。'),
    sections: [
      { heading: '1. 收集的数据范围', body: '我们仅收集提供服务所必需的信息：注册邮箱、订单与交易记录、请求的计量数据（时间、模型、Token 数量、延迟与状态码）以及客户端版本。' },
      { heading: '2. 传输与加密保护', body: '客户端与服务之间的通信全程使用 TLS 加密，登录凭证采用 JWT 鉴权；密码经不可逆加盐哈希后保存，任何员工都无法查看明文。' },
      { heading: '3. 严禁出售与共享边界', body: '我们绝不出售您的个人信息。仅在完成支付结算、依法配合监管或您明确授权时，才会在必要范围内向第三方提供数据。' },
      { heading: '4. 用户权利与注销', body: '您可以随时查询、更正您的账户信息，或联系客服申请注销账户。注销后我们将在法律要求的期限届满后删除相关数据。' },
    ],
  },
});

const zhTW = (f: Fill): Record<LegalKind, LegalDocument> => ({
  terms: {
    title: f('{brand} 使用者服務條款'),
    intro: f('歡迎使用 {brand}。本條款由您與 {company} 共同訂立，您註冊、登入或使用 {brand} 用戶端即表示已閱讀並同意以下條款。'),
    sections: [
      { heading: '1. 服務範圍與 5h 配額', body: '我們為您提供大型模型 API 中轉、方案訂閱與用戶端一鍵設定服務。方案額度按 5 小時滑動視窗計算，並受每週與每月總額度限制，實際以方案頁面顯示為準。' },
      { heading: '2. 帳戶與憑證規範', body: '您應妥善保管帳戶密碼與方案專屬 API 金鑰，不得轉借、出售或公開分享。因憑證外洩造成的額度損失由帳戶持有人承擔，發現異常請立即重設金鑰並聯絡客服。' },
      { heading: '3. 合規使用與嚴禁行為', body: '嚴禁利用本服務從事違法活動、大量註冊、惡意壓力測試、逆向破解或轉售介面。一經查獲，我們有權暫停或終止相關帳戶且不予退款。' },
      { heading: '4. 虛擬商品政策與免責', body: '方案、兌換碼與錢包餘額均屬虛擬商品，開通或核銷後不支援無理由退款。因上游模型服務、網路或不可抗力造成的短暫中斷，我們將盡力恢復，但不承擔間接損失。' },
    ],
  },
  privacy: {
    title: f('{brand} 隱私權政策'),
    intro: f('{company} 重視您的隱私。{brand} 不儲存您的程式碼、提示詞或模型回覆內容，請求僅在轉送所需的時間內經過我們的閘道。'),
    sections: [
      { heading: '1. 蒐集的資料範圍', body: '我們僅蒐集提供服務所必需的資訊：註冊信箱、訂單與交易紀錄、請求的計量資料（時間、模型、Token 數量、延遲與狀態碼）以及用戶端版本。' },
      { heading: '2. 傳輸與加密保護', body: '用戶端與服務之間的通訊全程使用 TLS 加密，登入憑證採用 JWT 驗證；密碼經不可逆加鹽雜湊後保存，任何員工都無法查看明文。' },
      { heading: '3. 嚴禁出售與共享界線', body: '我們絕不出售您的個人資料。僅在完成付款結算、依法配合主管機關或經您明確授權時，才會在必要範圍內向第三方提供資料。' },
      { heading: '4. 使用者權利與註銷', body: '您可以隨時查詢、更正帳戶資料，或聯絡客服申請註銷帳戶。註銷後我們將於法定保存期限屆滿後刪除相關資料。' },
    ],
  },
});

const enUS = (f: Fill): Record<LegalKind, LegalDocument> => ({
  terms: {
    title: f('{brand} Terms of Service'),
    intro: f('Welcome to {brand}. These terms are an agreement between you and {company}. By signing up for, signing in to or using the {brand} client you accept them.'),
    sections: [
      { heading: '1. Service scope and the 5-hour quota', body: 'We provide a relay for large-language-model APIs, plan subscriptions and one-click client configuration. Plan quotas are measured over a rolling 5-hour window and are also limited by weekly and monthly totals, as shown on each plan.' },
      { heading: '2. Accounts and credentials', body: 'Keep your password and your plan’s dedicated API key safe; do not lend, sell or publish them. Quota lost through leaked credentials is the account holder’s responsibility. If you notice anything unusual, reset the key and contact support.' },
      { heading: '3. Acceptable use', body: 'Do not use the service for unlawful purposes, bulk registrations, abusive load testing, reverse engineering or reselling the API. We may suspend or close accounts that do so, without refund.' },
      { heading: '4. Virtual goods and liability', body: 'Plans, redeem codes and wallet balance are virtual goods and are not refundable once activated or redeemed. We work to restore service quickly after upstream, network or force-majeure interruptions but are not liable for indirect losses.' },
    ],
  },
  privacy: {
    title: f('{brand} Privacy Policy'),
    intro: f('{company} respects your privacy. {brand} does not store your code, prompts or model replies; requests pass through our gateway only for as long as forwarding takes.'),
    sections: [
      { heading: '1. Data we collect', body: 'Only what the service needs: your sign-up email, orders and transactions, request metering (time, model, token counts, latency and status code) and the client version.' },
      { heading: '2. Transport and encryption', body: 'All traffic between the client and the service is TLS-encrypted and sign-ins use JWT authentication; passwords are stored as salted one-way hashes that no employee can read.' },
      { heading: '3. No selling, limited sharing', body: 'We never sell your personal data. We share it only as far as needed to settle payments, to comply with the law, or when you explicitly allow it.' },
      { heading: '4. Your rights and account deletion', body: 'You can view and correct your account data at any time, or ask support to delete your account. Related data is deleted once the retention periods required by law have passed.' },
    ],
  },
});

const BY_LOCALE = { 'zh-CN': zhCN, 'zh-TW': zhTW, 'en-US': enUS } as const;

export const LEGAL_UI = {
  'zh-CN': { terms: '用户服务协议', privacy: '隐私政策', web: '网页', back: '已阅读并返回' },
  'zh-TW': { terms: '使用者服務條款', privacy: '隱私權政策', web: '網頁', back: '已閱讀並返回' },
  'en-US': { terms: 'Terms of Service', privacy: 'Privacy Policy', web: 'Web', back: 'Close & Return' },
} as const;

export function legalDocument(kind: LegalKind, locale: string, brand: string, company: string): LegalDocument {
  const fill: Fill = (text) => text.split('{brand}').join(brand).split('{company}').join(company);
  const build = BY_LOCALE[locale as keyof typeof BY_LOCALE] ?? zhCN;
  return build(fill)[kind];
}
