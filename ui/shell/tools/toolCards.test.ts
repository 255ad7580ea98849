import { describe, expect, it } from 'vitest';
import { findTool, type ToolDefinition } from '../../core/toolRegistry';
import { runningStrip, shortAgentName, toolCardButton, toolTags } from './toolCards';

const tool = (id: string): ToolDefinition => {
  const found = findTool(id);
  if (!found) throw new Error(id);
  return found;
};
const none = { agentProfiles: [], toolAgentBindings: [] };

describe('tool cards', () => {
  it('reserved video tools show gray tags and a disabled reserved button', () => {
    expect(toolTags(tool('text-to-video'), none, false)).toEqual([
      { text: '视频工具', tone: 'blue' },
      { text: '长任务预留', tone: 'gray' },
      { text: '批量', tone: 'gray' },
      { text: '功能预留', tone: 'gray' },
    ]);
    expect(toolCardButton(tool('image-to-video'), false)).toEqual({
      text: '功能预留',
      title: '功能预留',
      disabled: true,
    });
  });

  it('an enabled tool without an enabled default agent says so; a running one says it runs', () => {
    const agents = {
      agentProfiles: [{ id: 'roi-diagnosis-agent', name: 'ROI 投放诊断 Agent', enabled: false }],
      toolAgentBindings: [{ toolId: 'roi-calculator', agentId: 'roi-diagnosis-agent', isDefault: true }],
    };
    expect(toolTags(tool('roi-calculator'), agents, true).map((tag) => `${tag.text}:${tag.tone}`)).toEqual([
      '计算工具:blue',
      '多平台 ROI:green',
      '批量:green',
      '未绑定 Agent:yellow',
      '运行中:green',
    ]);
    expect(toolCardButton(tool('roi-calculator'), true)).toEqual({
      text: '聚焦窗口',
      title: '工具窗口运行中，点击聚焦',
      disabled: false,
    });
    expect(toolCardButton(tool('roi-calculator'), false).text).toBe('打开工具');
  });

  it('the agent badge shows the short default name, or the count when several are bound', () => {
    const prefs = {
      agentProfiles: [
        { id: 'image-prompt-agent', name: '商品图提示词 Agent', enabled: true },
        { id: 'agent_x', name: '一个名字非常非常非常长的自定义 Agent', enabled: true },
      ],
      toolAgentBindings: [
        { toolId: 'main-image', agentId: 'image-prompt-agent', isDefault: true },
        { toolId: 'custom-product-image', agentId: 'image-prompt-agent', isDefault: true },
        { toolId: 'custom-product-image', agentId: 'agent_x', isDefault: false },
        { toolId: 'custom-product-image', agentId: 'agent_x', isDefault: false },
      ],
    };
    expect(toolTags(tool('main-image'), prefs, false)[3]).toEqual({
      text: '商品图 Agent',
      tone: 'green',
      title: '默认 Agent：商品图提示词 Agent',
    });
    expect(toolTags(tool('custom-product-image'), prefs, false)[3]).toEqual({
      text: '2 个 Agent',
      tone: 'green',
      title: '默认 Agent：商品图提示词 Agent，共 2 个可选',
    });
  });

  it.each([
    ['ROI 投放诊断 Agent', 'ROI 诊断 Agent'],
    ['竞品图套版 Agent', '套版 Agent'],
    ['定制品生图专用 Agent', '定制品 Agent'],
    ['营销生图 Agent', '营销生图 Agent'],
    ['一二三四五六七八九十十一十二十三', '一二三四五六七八九十十一...'],
  ])('short name of %s is %s', (name, short) => expect(shortAgentName(name)).toBe(short));

  it('the running strip names the open tools', () => {
    expect(runningStrip([])).toEqual({
      title: '当前没有运行中的工具',
      detail: '点击工具卡片后会打开独立桌面窗口，并在这里显示运行状态。',
    });
    expect(runningStrip(['ROI / 利润计算器', '营销生图'])).toEqual({
      title: '当前运行 2 个工具',
      detail: 'ROI / 利润计算器 / 营销生图',
    });
  });
});
