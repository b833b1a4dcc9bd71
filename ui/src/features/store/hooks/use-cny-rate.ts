// The CNY rate of the checkout page's unavailable payment methods: the preset rate until the
// service's list answers, and the preset again when it cannot.
import { useEffect, useState } from 'react';
import { getExchangeRateList } from '@/api/wallet-api';

export const PRESET_CNY_RATE = 7.235;

export function useCnyRate(): number {
  const [rate, setRate] = useState(PRESET_CNY_RATE);
  useEffect(() => {
    let live = true;
    getExchangeRateList()
      .then((rates) => {
        const cny = rates.find((entry) => entry.code === 'CNY');
        if (live && cny && typeof cny.rate === 'number' && cny.rate > 0) setRate(cny.rate);
      })
      .catch((error: unknown) => console.warn('获取后台最新汇率失败，已降级为预置基准牌价:', error));
    return () => {
      live = false;
    };
  }, []);
  return rate;
}
